export const SKELETON_LABELS = {
  list: "正在加载列表",
  chart: "正在加载图表",
  map: "正在加载架构图",
  projects: "正在加载项目列表",
  usage: "正在加载用量趋势",
  overview: "正在加载总控台",
  project: "正在加载项目详情",
  resource: "正在加载资源详情",
  monitor: "正在加载运行监控",
  tasks: "正在加载业务任务",
  servers: "正在加载服务器列表",
  server: "正在加载服务器详情",
  chat: "正在加载对话",
  widget: "正在加载组件",
  settings: "正在加载设置",
} as const;

export type SkeletonKind = keyof typeof SKELETON_LABELS;

export function Bar({ w = "100%", h = 12, r }: { w?: number | string; h?: number | string; r?: number }) {
  return <span className="cv-skel" style={{ width: w, height: h, borderRadius: r }} />;
}

function Rows({ n, h = 44 }: { n: number; h?: number }) {
  return (
    <div className="cv-skel-stack">
      {Array.from({ length: n }, (_, i) => (
        <Bar key={i} h={h} r={10} />
      ))}
    </div>
  );
}

function Cards({ n, h }: { n: number; h: number }) {
  return (
    <div className="cv-skel-grid">
      {Array.from({ length: n }, (_, i) => (
        <Bar key={i} h={h} r={12} />
      ))}
    </div>
  );
}

function Head() {
  return (
    <div className="cv-skel-head">
      <Bar w="32%" h={22} />
      <Bar w="18%" h={14} />
    </div>
  );
}

function Shape({ kind }: { kind: SkeletonKind }) {
  switch (kind) {
    case "chart":
    case "usage":
      return (
        <>
          <Bar w="30%" h={14} />
          <Bar h={kind === "usage" ? 220 : 180} r={12} />
        </>
      );
    case "map":
      return <Bar h={420} r={12} />;
    case "widget":
      return <Bar h={140} r={12} />;
    case "overview":
      return (
        <>
          <Head />
          <Cards n={4} h={96} />
          <Bar h={220} r={12} />
          <Rows n={3} h={72} />
        </>
      );
    case "project":
    case "resource":
    case "server":
      return (
        <>
          <Head />
          <Bar w="60%" h={32} r={8} />
          <Cards n={3} h={120} />
          <Bar h={240} r={12} />
        </>
      );
    case "monitor":
      return (
        <>
          <Cards n={4} h={84} />
          <Bar h={200} r={12} />
        </>
      );
    case "projects":
      return (
        <>
          <Head />
          <Rows n={4} h={84} />
        </>
      );
    case "chat":
      return (
        <div className="cv-skel-stack">
          <Bar w="55%" h={54} r={12} />
          <Bar w="70%" h={80} r={12} />
          <Bar w="45%" h={54} r={12} />
          <Bar h={72} r={12} />
        </div>
      );
    case "settings":
      return (
        <>
          <Head />
          <Bar h={160} r={12} />
          <Bar h={160} r={12} />
        </>
      );
    case "tasks":
    case "servers":
    case "list":
    default:
      return <Rows n={kind === "list" ? 5 : 6} />;
  }
}

// Grey bars shaped like the view they stand for; announced as busy.
export function Skeleton({ kind = "list" }: { kind?: SkeletonKind }) {
  return (
    <div className={`cv-skeleton cv-skeleton-${kind}`} role="status" aria-busy="true" aria-label={SKELETON_LABELS[kind]}>
      <Shape kind={kind} />
    </div>
  );
}
