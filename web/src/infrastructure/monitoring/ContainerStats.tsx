import { TinyMeter } from "../charts";
import type { Values } from "../types";
import { containerMemText, hasContainerReadings } from "./usage";

/** CPU and memory of a container in two tiny meters, or "未采集". */
export function ContainerStats({ values }: { values: Values | undefined }) {
  if (!hasContainerReadings(values)) return <span className="cv-mon-none">未采集</span>;
  return (
    <div className="cv-mon-mini">
      <TinyMeter name="CPU" value={values?.cpu_pct} color="var(--s1)" />
      <TinyMeter name="内存" value={values?.mem_pct} text={containerMemText(values?.mem_mb)} color="var(--s2)" />
    </div>
  );
}
