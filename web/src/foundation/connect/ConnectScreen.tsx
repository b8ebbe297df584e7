import { useState } from "react";
import { ChevronDown, ExternalLink, Terminal } from "lucide-react";
import { clientKind } from "../host";
import { listConnections } from "../connections/store";
import { CopyButton } from "../display/copyButton";
import { useMedia } from "../display/useMedia";
import { Logo } from "../frame/Logo";
import { ThemeButton } from "../frame/ThemeButton";
import { DOWNLOADS, INSTALL_COMMAND, LINKS } from "./config";
import { ConnectForm } from "./ConnectForm";
import { SavedServers } from "./SavedServers";
import { NARROW } from "./media";
import { Showcase } from "./Showcase";
import "./connect.css";

function Downloads() {
  return (
    <section className="cv-cs-block" aria-labelledby="cv-dl-title">
      <h2 id="cv-dl-title" className="cv-cs-block-title">
        下载客户端
      </h2>
      <ul className="cv-dl-grid">
        {DOWNLOADS.map((d) => (
          <li key={d.platform}>
            <a
              className="cv-dl-item"
              href={d.href}
              {...(d.external ? { target: "_blank", rel: "noopener noreferrer" } : { download: "" })}
            >
              <svg className="cv-dl-icon" width="22" height="22" aria-hidden="true" focusable="false">
                <use href={`/platforms.svg#${d.platform}`} />
              </svg>
              <span className="cv-dl-text">
                <span className="cv-dl-name">{d.name}</span>
                <span className="cv-dl-detail">{d.detail}</span>
              </span>
              {d.external ? <ExternalLink size={14} className="cv-dl-ext" aria-hidden="true" /> : null}
            </a>
          </li>
        ))}
      </ul>
    </section>
  );
}

function Install() {
  return (
    <section className="cv-cs-block" aria-labelledby="cv-install-title">
      <h2 id="cv-install-title" className="cv-cs-block-title">
        在 Linux 服务器安装
      </h2>
      <div className="cv-install-cmd">
        <Terminal size={15} aria-hidden="true" className="cv-install-prompt" />
        <code className="cv-install-code">{INSTALL_COMMAND}</code>
        <CopyButton value={INSTALL_COMMAND} okText="已复制命令" failText="无法访问剪贴板，请长按命令复制" />
      </div>
      <p className="cv-install-text">
        放行所选端口，点击安装完成后的一次性链接即可进入看板。运行 <code className="cv-mono">corvane info</code>{" "}
        可生成新链接或查看连接码。
      </p>
      <details className="cv-fold">
        <summary>
          随机端口与 HTTPS
          <ChevronDown size={15} aria-hidden="true" className="cv-fold-chevron" />
        </summary>
        <p>
          默认使用 6000–7999 内的可用端口。HTTP 不加密。公网建议配置反向代理或用 --tls-cert 和 --tls-key 指定证书。使用 --sslip 或
          --domain 自动签发证书需开放 80 和 443。
        </p>
      </details>
    </section>
  );
}

export function ConnectScreen() {
  const [saved, setSaved] = useState(() => listConnections());
  // On a phone the form leads; the introduction, showcase and downloads follow it. Keyed, so
  // crossing the width moves the form instead of rebuilding it (typing survives).
  const narrow = useMedia(NARROW);
  const side = (
    <aside key="side" className="cv-cs-side">
      <div className="cv-cs-form-card">
        <ConnectForm />
        <SavedServers list={saved} onChanged={() => setSaved(listConnections())} />
      </div>
    </aside>
  );
  const main = (
    <div key="main" className="cv-cs-main">
      <header className="cv-cs-intro">
        <div className="cv-cs-brand">
          <Logo size={36} />
          <span className="cv-cs-name">Corvane</span>
          <nav className="cv-cs-links" aria-label="源代码">
            <a href={LINKS.github} target="_blank" rel="noopener noreferrer">
              GitHub
            </a>
            <a href={LINKS.cnb} target="_blank" rel="noopener noreferrer">
              CNB
            </a>
          </nav>
        </div>
        <h1 className="cv-cs-heading">项目运行，一目了然。</h1>
        <p className="cv-cs-lede">从流量变化到任务告警，滑动查看示例。连接后，直接告诉 Agent 你想看什么。</p>
      </header>
      <Showcase />
      {clientKind === "ios" ? null : <Downloads />}
      <Install />
    </div>
  );
  return (
    <div className="cv-connect-page">
      <div className="cv-connect-themebar">
        <ThemeButton />
      </div>
      <div className="cv-connect">{narrow ? [side, main] : [main, side]}</div>
    </div>
  );
}
