import { cleanup, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, expect, test, vi } from "vitest";
import { fakeServer, renderAt, resetTestWorld } from "../testing";
import { ProjectResourcesTab } from "./ResourcesTab";

afterEach(() => {
  cleanup();
  resetTestWorld();
});

const project = {
  summary: {
    project: { id: "prj_a", name: "灵犀写作" },
    resources: [
      { id: "res_1", kind: "container", provider: "docker", name: "lingxi-api", serverId: "srv_hk1", container: "lingxi-api", projectIds: ["a", "b", "c"] },
      { id: "res_2", kind: "queue", provider: "kafka-x", name: "事件", endpoint: "kafka://q", meta: { topic: "ev" } },
    ],
  },
  servers: [{ id: "srv_hk1", name: "hk-api-1" }],
  collectors: [{ id: "col_1", type: "docker", resourceId: "res_1", enabled: true, config: { serverId: "srv_hk1" }, lastValues: { cpu_pct: 12, mem_mb: 812 } }],
};

test("table rows: labels, address with server and container, shared pill, meta as notes", () => {
  fakeServer({});
  renderAt(<ProjectResourcesTab project={project} />);
  const row = (id: string) => within(document.querySelector(`tr[data-resource="${id}"]`) as HTMLElement);
  expect(row("res_1").getByText("容器")).toBeInTheDocument();
  expect(row("res_1").getByText("Docker")).toBeInTheDocument();
  expect(row("res_1").getByText("hk-api-1 / lingxi-api")).toBeInTheDocument();
  expect(row("res_1").getByText("共享 3 个项目")).toBeInTheDocument();
  expect(row("res_2").getByText("kafka-x")).toBeInTheDocument();
  expect(row("res_2").getByText("topic=ev")).toBeInTheDocument();
  // The architecture list shows the container's readings.
  expect(screen.getByText("812 MB")).toBeInTheDocument();
});

test("remove asks with the name and sends the DELETE only on yes", async () => {
  const server = fakeServer({ "DELETE /api/resources/res_2": { ok: true } });
  const confirm = vi.spyOn(window, "confirm");
  renderAt(<ProjectResourcesTab project={project} />);
  const remove = within(document.querySelector('tr[data-resource="res_2"]') as HTMLElement).getByRole("button", { name: "移除资源" });
  await userEvent.click(remove);
  const ask = screen.getByRole("dialog", { name: "移除资源" });
  expect(ask).toHaveTextContent("移除资源「事件」？");
  await userEvent.click(within(ask).getByRole("button", { name: "取消" }));
  expect(server.sent("DELETE", "/api/resources/res_2")).toHaveLength(0);
  await userEvent.click(remove);
  await userEvent.click(within(screen.getByRole("dialog", { name: "移除资源" })).getByRole("button", { name: "移除" }));
  expect(confirm).not.toHaveBeenCalled();
  await waitFor(() => expect(server.sent("DELETE", "/api/resources/res_2")).toHaveLength(1));
});
