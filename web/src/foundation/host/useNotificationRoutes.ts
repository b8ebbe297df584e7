import { useEffect } from "react";
import { useNavigate } from "react-router";
import { NOTIFICATION_EVENT, notificationPath } from "./notifications";

/** An activated notification opens what it told of. */
export function useNotificationRoutes(win: Window = window): void {
  const navigate = useNavigate();
  useEffect(() => {
    const open = (e: Event) => {
      const path = notificationPath((e as CustomEvent).detail);
      if (path) navigate(path);
    };
    win.addEventListener(NOTIFICATION_EVENT, open);
    return () => win.removeEventListener(NOTIFICATION_EVENT, open);
  }, [navigate, win]);
}
