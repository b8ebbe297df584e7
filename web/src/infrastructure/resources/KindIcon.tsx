import { Archive, Box, Circle, Cloud, Database, Globe, HardDrive, Layers, Link2, Monitor, Server, type LucideIcon } from "lucide-react";
import * as archive from "lucide-react/icons/archive";
import * as box from "lucide-react/icons/box";
import * as circle from "lucide-react/icons/circle";
import * as cloud from "lucide-react/icons/cloud";
import * as database from "lucide-react/icons/database";
import * as globe from "lucide-react/icons/globe";
import * as hardDrive from "lucide-react/icons/hard-drive";
import * as layers from "lucide-react/icons/layers";
import * as link2 from "lucide-react/icons/link-2";
import * as monitor from "lucide-react/icons/monitor";
import * as server from "lucide-react/icons/server";

type IconModule = { __iconData?: { node?: unknown } };

// The icon modules also carry their shapes, which the map draws as shared symbols.
const ICONS: Record<string, [LucideIcon, object]> = {
  frontend: [Monitor, monitor],
  backend: [Server, server],
  cdn: [Cloud, cloud],
  server: [HardDrive, hardDrive],
  container: [Box, box],
  database: [Database, database],
  domain: [Globe, globe],
  queue: [Layers, layers],
  storage: [Archive, archive],
  origin: [Link2, link2],
};
const OTHER: [LucideIcon, object] = [Circle, circle];

const iconOf = (kind: string | undefined) => (kind && ICONS[kind]) || OTHER;

export function KindIcon({ kind, size = 15 }: { kind: string | undefined; size?: number }) {
  const Icon = iconOf(kind)[0];
  return <Icon size={size} aria-hidden={true} />;
}

/** A kind icon's shapes (tag and attributes, on a 24 × 24 grid, stroked), or null when the icon set does not give them. */
export function kindShapes(kind: string | undefined): [string, Record<string, string>][] | null {
  const node = (iconOf(kind)[1] as IconModule).__iconData?.node;
  return Array.isArray(node) && node.every((s) => Array.isArray(s) && typeof s[0] === "string" && s[1] && typeof s[1] === "object") ? node : null;
}
