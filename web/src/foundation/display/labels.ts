export const PROVIDER_NAMES: Record<string, string> = {
  dogecloud: "多吉云",
  edgeone: "EdgeOne",
  cloudflare: "Cloudflare",
  tencentcloud: "腾讯云",
  aliyun: "阿里云",
  docker: "Docker",
  vercel: "Vercel",
  netlify: "Netlify",
  self: "自建",
  github: "GitHub",
  aws: "AWS",
  huaweicloud: "华为云",
  qiniu: "七牛",
  upyun: "又拍云",
};

export const KIND_NAMES: Record<string, string> = {
  frontend: "前端",
  backend: "后端",
  cdn: "CDN",
  server: "服务器",
  container: "容器",
  database: "数据库",
  domain: "域名",
  queue: "队列",
  storage: "存储",
  other: "其他",
};

const own = (table: Record<string, string>, key: string) =>
  Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;

// Unknown codes show as they came, so a new provider is still readable.
export function providerName(p: string | null | undefined): string {
  if (!p) return "";
  return own(PROVIDER_NAMES, p) ?? p;
}

export function kindName(k: string | null | undefined): string {
  if (!k) return "";
  return own(KIND_NAMES, k) ?? k;
}
