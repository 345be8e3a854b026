// A port on loopback that nothing listens on now, for a server started next. Kept apart from
// helpers.mjs so that the benchmarks can use it without the browser.
import net from 'node:net';

export async function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.listen(0, '127.0.0.1', () => {
      const {port} = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on('error', reject);
  });
}
