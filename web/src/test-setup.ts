import "@testing-library/jest-dom/vitest";
import { provideDemoService } from "./foundation/api/demoLink";

provideDemoService(() => import("./demo/service"));
