// The demo page without the demo module: what loading the page costs anyway.
(window as any).benchResult = { generation: 0, ready: performance.now() };
