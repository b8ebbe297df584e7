import { ticketStatus } from "./model";

export function TicketPill({ status }: { status: string | undefined }) {
  const { label, level } = ticketStatus(status);
  return (
    <span className="cv-pill" data-level={level}>
      <span className="cv-lamp" data-level={level} aria-hidden="true" />
      {label}
    </span>
  );
}
