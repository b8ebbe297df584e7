import { Construction } from "lucide-react";
import { EmptyState } from "../../foundation/display/empty";

// Stands in for a screen that has not been built yet.
export function Placeholder({ title }: { title: string }) {
  return (
    <section className="cv-placeholder">
      <div className="cv-page-head">
        <h1>{title}</h1>
      </div>
      <div className="cv-card">
        <EmptyState icon={<Construction size={22} />} title="即将推出" />
      </div>
    </section>
  );
}
