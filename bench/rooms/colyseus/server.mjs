// Colyseus fan-out server for the side-by-side: every "move" and "rpc" from
// a client is relayed to the other clients of its room.
import { Server, Room } from "@colyseus/core";
import { WebSocketTransport } from "@colyseus/ws-transport";

const ROOM_SIZE = Number(process.env.ROOM_SIZE || 10);
class Fanout extends Room {
  onCreate() {
    this.maxClients = ROOM_SIZE;
    this.onMessage("move", (client, msg) => this.broadcast("move", msg, { except: client }));
    this.onMessage("rpc", (client, msg) => this.broadcast("rpc", msg, { except: client }));
  }
}
const server = new Server({ transport: new WebSocketTransport() });
server.define("fanout", Fanout);
await server.listen(Number(process.env.PORT || 2567), "127.0.0.1");
let last = process.cpuUsage();
let lastT = performance.now();
setInterval(() => {
  const now = process.cpuUsage(), t = performance.now();
  const cores = ((now.user - last.user) + (now.system - last.system)) / 1000 / (t - lastT);
  process.stderr.write(JSON.stringify({ server_cores: cores }) + "\n");
  last = now; lastT = t;
}, 1000);
