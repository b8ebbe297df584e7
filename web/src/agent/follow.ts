import { createContext } from "react";

/** Stops the transcript from following the bottom, so unfolding a row does not move the view. */
export const FollowContext = createContext<() => void>(() => {});
