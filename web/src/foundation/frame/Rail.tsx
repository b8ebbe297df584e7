import { Link } from "react-router";
import { Logo } from "./Logo";
import { NavIcon } from "./NavIcon";
import { NAV_ENTRIES, badgeText, isActive, type NavEntry } from "./nav";

function Entry({ entry, pathname, badge, className }: { entry: NavEntry; pathname: string; badge: number; className: string }) {
  const active = isActive(entry.path, pathname);
  const showBadge = entry.path === "/alerts" && badge > 0;
  return (
    <Link to={entry.path} className={className} aria-current={active ? "page" : undefined}>
      <span className="cv-nav-icon">
        <NavIcon name={entry.icon} />
        {showBadge ? (
          <span className="cv-badge cv-badge-alert cv-nav-badge" aria-label={`${badge} 条告警`}>
            {badgeText(badge)}
          </span>
        ) : null}
      </span>
      <span className="cv-nav-label">{entry.label}</span>
    </Link>
  );
}

export function Rail({ pathname, badge }: { pathname: string; badge: number }) {
  const main = NAV_ENTRIES.slice(0, -1);
  const last = NAV_ENTRIES[NAV_ENTRIES.length - 1];
  return (
    <nav className="cv-rail" aria-label="主导航">
      <Link to="/" className="cv-rail-logo" title="Corvane">
        <Logo size={34} />
      </Link>
      <div className="cv-rail-entries">
        {main.map((e) => (
          <Entry key={e.path} entry={e} pathname={pathname} badge={badge} className="cv-rail-link" />
        ))}
      </div>
      <div className="cv-rail-bottom">
        <Entry entry={last} pathname={pathname} badge={badge} className="cv-rail-link" />
      </div>
    </nav>
  );
}

export function TabBar({ pathname, badge }: { pathname: string; badge: number }) {
  return (
    <nav className="cv-tabbar" aria-label="主导航">
      {NAV_ENTRIES.filter((e) => e.path !== "/settings").map((e) => (
        <Entry key={e.path} entry={e} pathname={pathname} badge={badge} className="cv-tabbar-link" />
      ))}
    </nav>
  );
}
