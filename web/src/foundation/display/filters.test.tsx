import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { describe, expect, test } from "vitest";
import { ChoiceField, useAddressFilters } from "./filters";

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

describe("a choice field with thousands of choices", () => {
  const choices = [
    { value: "", label: "全部项目" },
    ...Array.from({ length: 2000 }, (_, i) => ({ value: `p${i}`, label: i === 1500 ? "一个名字特别长的项目" : `项目 ${i}` })),
  ];
  const options = () => [...(screen.getByRole("combobox") as HTMLSelectElement).options].map((o) => o.value);

  test("holds the first, the chosen and the widest choice at rest, and every choice while in use", () => {
    const picked: string[] = [];
    render(<ChoiceField label="项目" value="p7" choices={choices} onChange={(v) => picked.push(v)} />);
    const select = screen.getByRole("combobox") as HTMLSelectElement;
    expect(options()).toEqual(["", "p7", "p1500"]);
    expect(select.value).toBe("p7");

    fireEvent.focus(select);
    expect(options()).toHaveLength(choices.length);
    expect(select.value).toBe("p7");
    fireEvent.change(select, { target: { value: "p1999" } });
    expect(picked).toEqual(["p1999"]);

    fireEvent.blur(select);
    expect(options()).toEqual(["", "p7", "p1500"]);
  });
});
