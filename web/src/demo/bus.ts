export type StreamMessage = { type: string; data: object };
export type Listener = (msg: StreamMessage) => void;

export type Bus = {
  subscribe(path: string, cb: Listener): () => void;
  emit(path: string, msg: StreamMessage): void;
};

/** Listeners per stream path. Only the scripted agent emits, so "/api/stream" stays quiet. */
export function createBus(): Bus {
  const listeners = new Map<string, Set<Listener>>();
  return {
    subscribe(path, cb) {
      let set = listeners.get(path);
      if (!set) listeners.set(path, (set = new Set()));
      set.add(cb);
      return () => {
        set!.delete(cb);
        if (!set!.size) listeners.delete(path);
      };
    },
    emit(path, msg) {
      for (const cb of [...(listeners.get(path) ?? [])]) {
        try {
          cb(msg);
        } catch {
          // One failing listener must not keep the others from their events.
        }
      }
    },
  };
}
