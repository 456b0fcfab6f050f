// The page's own command client and serve-mode transport, bundled on their
// own so the load run can drive them inside a browser page.
export { IpcClient } from "../../src/ipc/client";
export { ServeTransport } from "../../src/ipc/serve_transport";
