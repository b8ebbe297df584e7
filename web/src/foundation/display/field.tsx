import { cloneElement, isValidElement, useId, type ReactElement, type ReactNode } from "react";

type ControlProps = { id?: string; "aria-describedby"?: string; "aria-invalid"?: boolean };

export function Field({
  label,
  error,
  hint,
  children,
  className,
}: {
  label: ReactNode;
  error?: ReactNode;
  hint?: ReactNode;
  children: ReactNode;
  className?: string;
}) {
  const autoId = useId();
  const element = isValidElement(children) ? (children as ReactElement<ControlProps>) : null;
  const controlId = element?.props.id ?? `${autoId}-control`;
  const noteId = `${autoId}-note`;
  const note = error ? error : hint;
  const control = element
    ? cloneElement(element, {
        id: controlId,
        "aria-describedby": note ? noteId : element.props["aria-describedby"],
        "aria-invalid": error ? true : element.props["aria-invalid"],
      })
    : children;

  return (
    <div className={`cv-field${error ? " cv-field-invalid" : ""}${className ? ` ${className}` : ""}`}>
      <label className="cv-field-label" htmlFor={element ? controlId : undefined}>
        {label}
      </label>
      {control}
      {error ? (
        <div id={noteId} className="cv-field-error" role="alert">
          {error}
        </div>
      ) : hint ? (
        <div id={noteId} className="cv-field-hint">
          {hint}
        </div>
      ) : null}
    </div>
  );
}
