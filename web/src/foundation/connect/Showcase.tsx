import { useEffect, useMemo, useReducer, useRef } from "react";
import { ChevronLeft, ChevronRight, MessageSquareText, Pause, Play } from "lucide-react";
import { StatusLamp } from "../display/status";
import {
  ADVANCE_MS,
  carouselReducer,
  initialCarousel,
  isAdvancing,
  isRunning,
  toggleLabel,
} from "./carousel";
import { ShowcaseSparkline, ShowcaseTrendChart } from "../display/charts/showcase";
import { REDUCED_MOTION as REDUCED } from "./media";
import { CARDS, EVENT_ROWS, SERVER_ROWS, SPARK_FROM, showcaseSeries, type Series } from "./showcaseData";


function prefersReducedMotion(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(REDUCED).matches;
}

function CardBody({ index, series }: { index: number; series: Series[] }) {
  if (index === 0) return <ShowcaseTrendChart series={series} height={190} />;
  if (index === 1) {
    return (
      <ul className="cv-sc-rows">
        {SERVER_ROWS.map((row, i) => (
          <li key={row.name} className="cv-sc-row">
            <StatusLamp status={row.status} />
            <span className="cv-sc-row-name cv-mono">{row.name}</span>
            <span className="cv-sc-spark">
              <ShowcaseSparkline series={i} points={series[i].points.slice(SPARK_FROM)} height={30} />
            </span>
            <span className="cv-sc-row-value cv-num" data-level={row.status}>
              {row.load}
            </span>
          </li>
        ))}
      </ul>
    );
  }
  return (
    <ol className="cv-sc-rows cv-sc-events">
      {EVENT_ROWS.map((row) => (
        <li key={row.title} className="cv-sc-row">
          <StatusLamp status={row.status} />
          <span className="cv-sc-event-text">
            <span className="cv-sc-event-title">{row.title}</span>
            <span className="cv-sc-event-detail">{row.detail}</span>
          </span>
          <span className="cv-sc-row-time cv-num">{row.time}</span>
        </li>
      ))}
    </ol>
  );
}

export function Showcase() {
  const [state, dispatch] = useReducer(carouselReducer, undefined, () => initialCarousel(CARDS.length, prefersReducedMotion()));
  const series = useMemo(() => showcaseSeries(), []);
  const trackRef = useRef<HTMLDivElement>(null);
  const settle = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const advancing = isAdvancing(state);

  useEffect(() => {
    if (typeof window.matchMedia !== "function") return;
    const mq = window.matchMedia(REDUCED);
    const onChange = () => dispatch({ type: "reducedMotion", on: mq.matches });
    mq.addEventListener?.("change", onChange);
    return () => mq.removeEventListener?.("change", onChange);
  }, []);

  useEffect(() => {
    if (!advancing) return;
    const t = setTimeout(() => dispatch({ type: "tick" }), ADVANCE_MS);
    return () => clearTimeout(t);
  }, [advancing, state.index]);

  useEffect(() => {
    const track = trackRef.current;
    const card = track?.children[state.index] as HTMLElement | undefined;
    if (!track || !card || typeof track.scrollTo !== "function") return;
    const left = card.offsetLeft - track.offsetLeft;
    if (Math.abs(track.scrollLeft - left) < 2) return;
    track.scrollTo({ left, behavior: prefersReducedMotion() ? "auto" : "smooth" });
  }, [state.index]);

  useEffect(() => () => clearTimeout(settle.current), []);

  // A swipe moves the track itself: follow it once it comes to rest.
  const onScroll = () => {
    clearTimeout(settle.current);
    settle.current = setTimeout(() => {
      const track = trackRef.current;
      if (!track || track.clientWidth === 0) return;
      dispatch({ type: "select", index: Math.round(track.scrollLeft / track.clientWidth) });
    }, 140);
  };

  return (
    <section
      className="cv-showcase"
      aria-label="监控功能演示"
      aria-roledescription="carousel"
      onMouseEnter={() => dispatch({ type: "hover", on: true })}
      onMouseLeave={() => dispatch({ type: "hover", on: false })}
      onTouchStart={() => dispatch({ type: "touch" })}
    >
      <div className="cv-sc-track" ref={trackRef} onScroll={onScroll} aria-live={advancing ? "off" : "polite"}>
        {CARDS.map((card, i) => (
          <article
            key={card.title}
            className="cv-sc-card"
            aria-roledescription="slide"
            aria-label={`${i + 1} / ${CARDS.length}：${card.title}`}
            aria-hidden={i !== state.index}
            inert={i !== state.index}
          >
            <header className="cv-sc-card-head">
              <h3>{card.title}</h3>
              <span className="cv-sc-tag">演示数据</span>
            </header>
            <div className="cv-sc-card-body">
              <CardBody index={i} series={series} />
            </div>
            <p className="cv-sc-prompt">
              <MessageSquareText size={15} aria-hidden="true" />
              <span>{card.prompt}</span>
            </p>
          </article>
        ))}
      </div>
      <div className="cv-sc-controls">
        <div className="cv-sc-picks">
          {CARDS.map((card, i) => (
            <button
              key={card.title}
              type="button"
              className="cv-sc-pick"
              aria-current={i === state.index ? "true" : undefined}
              onClick={() => dispatch({ type: "select", index: i })}
            >
              {card.title}
            </button>
          ))}
        </div>
        <div className="cv-sc-nav">
          <button type="button" className="cv-icon-btn" aria-label="上一项" title="上一项" onClick={() => dispatch({ type: "prev" })}>
            <ChevronLeft size={18} aria-hidden="true" />
          </button>
          <button
            type="button"
            className="cv-icon-btn"
            aria-label={toggleLabel(state)}
            title={toggleLabel(state)}
            onClick={() => dispatch({ type: "toggle" })}
          >
            {isRunning(state) ? <Pause size={16} aria-hidden="true" /> : <Play size={16} aria-hidden="true" />}
          </button>
          <button type="button" className="cv-icon-btn" aria-label="下一项" title="下一项" onClick={() => dispatch({ type: "next" })}>
            <ChevronRight size={18} aria-hidden="true" />
          </button>
        </div>
      </div>
    </section>
  );
}
