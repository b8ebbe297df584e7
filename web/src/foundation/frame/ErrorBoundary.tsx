import "./frame.css";
import { Component, type ErrorInfo, type ReactNode } from "react";
import { RotateCw, TriangleAlert } from "lucide-react";

// A change of resetKey (the path) clears a caught failure without remounting the view.
type Props = { children: ReactNode; compact?: boolean; resetKey?: string };
type State = { error: Error | null };

// No failure may leave a blank page: show what happened and a way back.
export class ErrorBoundary extends Component<Props, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidUpdate(prev: Props) {
    if (this.state.error && prev.resetKey !== this.props.resetKey) this.setState({ error: null });
  }

  componentDidCatch(error: Error, info: ErrorInfo) {
    console.error(error, info.componentStack);
  }

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <div className={`cv-crash${this.props.compact ? " cv-crash-compact" : ""}`} role="alert">
        <div className="cv-crash-icon" aria-hidden="true">
          <TriangleAlert size={22} />
        </div>
        <h2>页面出错了</h2>
        <p className="cv-muted">这部分页面遇到了意外错误，重新加载通常可以恢复。</p>
        {error.message ? <pre className="cv-crash-detail">{error.message}</pre> : null}
        <button type="button" className="cv-btn cv-btn-primary" onClick={() => window.location.reload()}>
          <RotateCw size={15} aria-hidden="true" />
          重新加载
        </button>
      </div>
    );
  }
}
