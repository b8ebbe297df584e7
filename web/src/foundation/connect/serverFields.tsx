import { Field } from "../display/field";

type FieldProps = { value: string; onChange: (value: string) => void; hint?: string; placeholder?: string };

/** The server address and key inputs, alike wherever a server is added or changed. */
export function AddressField({ value, onChange, hint, placeholder }: FieldProps) {
  return (
    <Field label="服务器地址" hint={hint}>
      <input
        className="cv-input"
        type="url"
        inputMode="url"
        placeholder={placeholder}
        autoCapitalize="off"
        autoCorrect="off"
        spellCheck={false}
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
    </Field>
  );
}

export function KeyField({ value, onChange, hint }: FieldProps) {
  return (
    <Field label="连接密钥" hint={hint}>
      <input
        className="cv-input cv-mono"
        type="password"
        placeholder="cv_…"
        autoComplete="off"
        spellCheck={false}
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
    </Field>
  );
}
