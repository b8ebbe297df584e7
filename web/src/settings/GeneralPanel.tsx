import { useRef, useState } from "react";
import { Save, SlidersHorizontal } from "lucide-react";
import { settingsShape } from "../foundation/api/queries";
import { api, invalidate, queryClient } from "../foundation/api/request";
import { opt } from "../foundation/api/shape";
import { errorMessage } from "../foundation/display/errorLine";
import { Field } from "../foundation/display/field";
import { notify } from "../foundation/display/notices";
import { ChoiceGroup, Panel } from "./Panel";
import { BUCKETS, CURVES, generalFromSettings, intervalOptions, type GeneralForm } from "./general";

type Settings = Parameters<typeof generalFromSettings>[0] & { detectedUrl?: string };

export function GeneralPanel({ settings }: { settings: Settings | undefined }) {
  // The copy being edited; until the first edit the saved record shows.
  const [edited, setEdited] = useState<GeneralForm | null>(null);
  const [saving, setSaving] = useState(false);
  const edits = useRef(0);
  if (!settings) return null;
  const form = edited ?? generalFromSettings(settings);

  const edit = (patch: Partial<GeneralForm>) => {
    edits.current += 1;
    setEdited({ ...form, ...patch });
  };

  const save = async () => {
    const at = edits.current;
    setSaving(true);
    try {
      const answer = await api.patch("/api/settings", form, opt(settingsShape));
      await queryClient.cancelQueries({ queryKey: ["settings"] });
      if (answer && typeof answer === "object") queryClient.setQueryData(["settings"], answer);
      if (edits.current === at) setEdited(null);
      void invalidate("overview", "project");
      notify("已保存");
    } catch (err) {
      notify(errorMessage(err), "error");
    } finally {
      setSaving(false);
    }
  };

  return (
    <Panel icon={<SlidersHorizontal size={18} />} title="通用">
      <div className="cv-set-form">
        <div className="cv-set-grid">
          <Field label="实例名称">
            <input className="cv-input" value={form.instanceName} onChange={(e) => edit({ instanceName: e.target.value })} />
          </Field>
          <Field label="对外地址" hint={"用于生成任务上报地址。检测到：" + (settings.detectedUrl ?? "")}>
            <input
              className="cv-input cv-mono"
              spellCheck={false}
              autoCapitalize="off"
              placeholder={settings.detectedUrl ?? ""}
              value={form.publicUrl}
              onChange={(e) => edit({ publicUrl: e.target.value })}
            />
          </Field>
        </div>
        <Field label="流量与请求数曲线" hint="默认显示累计值。切换曲线不影响采集频率，CDN 详情仍按 5 分钟显示。">
          <ChoiceGroup label="流量与请求数曲线" options={CURVES} value={form.usageCurve} onChange={(v) => edit({ usageCurve: v })} />
        </Field>
        {form.usageCurve === "interval" ? (
          <Field label="合并周期">
            <ChoiceGroup
              label="分时合并周期"
              options={BUCKETS}
              value={form.usageBucketMinutes}
              onChange={(v) => edit({ usageBucketMinutes: v })}
            />
          </Field>
        ) : null}
        <Field label="默认采集周期" hint="新建采集器时使用，可在采集器上单独调整">
          <select
            className="cv-select cv-set-narrow"
            value={form.defaultInterval}
            onChange={(e) => edit({ defaultInterval: Number(e.target.value) })}
          >
            {intervalOptions(form.defaultInterval).map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </select>
        </Field>
        <div className="cv-set-actions">
          <button type="button" className="cv-btn cv-btn-primary" disabled={saving} onClick={() => void save()}>
            <Save size={15} aria-hidden="true" />
            {" 保存"}
          </button>
        </div>
      </div>
    </Panel>
  );
}
