// Outbound addresses are build settings; VITE_* variables override the defaults.
const env = import.meta.env as Record<string, string | undefined>;

function setting(name: string, fallback: string): string {
  const v = env[name]?.trim();
  return (v || fallback).replace(/\/+$/, "");
}

export const LINKS = {
  github: setting("VITE_CORVANE_GITHUB_URL", "https://github.com/corvane/corvane"),
  cnb: setting("VITE_CORVANE_CNB_URL", "https://cnb.cool/corvane/corvane"),
  download: setting("VITE_CORVANE_DOWNLOAD_URL", "https://download.corvane.dev"),
  testflight: setting("VITE_CORVANE_TESTFLIGHT_URL", "https://testflight.apple.com/join/corvane"),
};

export type Platform = "windows" | "macos" | "android" | "ios";

export const DOWNLOADS: readonly { platform: Platform; name: string; detail: string; href: string; external?: boolean }[] = [
  { platform: "windows", name: "Windows", detail: "x64 · EXE", href: `${LINKS.download}/clients/corvane-windows-x64.exe` },
  { platform: "macos", name: "macOS", detail: "通用版 · DMG", href: `${LINKS.download}/clients/corvane-macos-universal.dmg` },
  { platform: "android", name: "Android", detail: "安卓 · APK", href: `${LINKS.download}/clients/corvane-android.apk` },
  { platform: "ios", name: "iOS", detail: "TestFlight", href: LINKS.testflight, external: true },
];

export const INSTALL_COMMAND = `curl -fsSL ${LINKS.download}/install.sh | sudo bash`;
