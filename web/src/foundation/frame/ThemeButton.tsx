import { Moon, Sun } from "lucide-react";
import { toggleTheme, useTheme } from "./theme";

export function ThemeButton({ className }: { className?: string }) {
  const theme = useTheme();
  const label = theme === "dark" ? "切换到亮色模式" : "切换到深色模式";
  return (
    <button
      type="button"
      className={`cv-icon-btn cv-theme-btn${className ? ` ${className}` : ""}`}
      aria-label={label}
      title={label}
      onClick={() => toggleTheme()}
    >
      {theme === "dark" ? <Sun size={18} aria-hidden="true" /> : <Moon size={18} aria-hidden="true" />}
    </button>
  );
}
