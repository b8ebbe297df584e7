import { notify } from "./notices";

export const COPIED = "已复制";
export const COPY_FAILED = "当前浏览器无法复制，请长按文字选择";

// Pages served over plain HTTP have no clipboard API; a selected hidden field still copies there.
function copyThroughField(text: string): boolean {
  const field = document.createElement("textarea");
  field.value = text;
  field.setAttribute("readonly", "");
  field.style.position = "fixed";
  field.style.top = "0";
  field.style.left = "0";
  field.style.opacity = "0";
  field.style.pointerEvents = "none";
  document.body.appendChild(field);
  const previous = document.activeElement as HTMLElement | null;
  try {
    field.focus();
    field.select();
    field.setSelectionRange(0, text.length);
    return document.execCommand("copy");
  } catch {
    return false;
  } finally {
    field.remove();
    previous?.focus?.();
  }
}

export async function copyText(text: string, okText: string = COPIED, failText: string = COPY_FAILED): Promise<boolean> {
  let ok = false;
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      ok = true;
    }
  } catch {
    ok = false;
  }
  if (!ok) ok = copyThroughField(text);
  notify(ok ? okText : failText, ok ? "info" : "error");
  return ok;
}
