import { act, render } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { describe, expect, test } from "vitest";
import { useAddressFilters } from "./filters";

describe("filters in the address", () => {
  test("changes made before the next render all land, and an empty value leaves the address", () => {
    let set: (name: "q" | "status", value: string) => void = () => {};
    let search = "";
    function Probe() {
      const [, change] = useAddressFilters(["q", "status"] as const);
      set = change;
      search = useLocation().search;
      return null;
    }
    render(
      <MemoryRouter initialEntries={["/servers?q=hk"]}>
        <Probe />
      </MemoryRouter>,
    );
    act(() => {
      set("q", "");
      set("status", "warn");
    });
    expect(search).toBe("?status=warn");
    act(() => set("q", "上海"));
    expect(new URLSearchParams(search).get("q")).toBe("上海");
    expect(new URLSearchParams(search).get("status")).toBe("warn");
  });
});
