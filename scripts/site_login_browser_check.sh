#!/usr/bin/env bash
# A real browser signs in to the stand-in site through its login form, as the program's browser
# driver does: log out, open the login form, fill "login" and "passwd", send the form, follow the
# forwarding page to the portal, and then see the signed-in pages on other hosts of the domain.
# Headless Chromium is driven over its DevTools pipe by a small Node script. Only loopback
# traffic: every host name maps to the site's loopback port. The account and its random password
# are made for this run through the control interface; the password is never printed.
# Usage: scripts/site_login_browser_check.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVIKAN_BUILD_DIR:-$root/build}"
site="$build/sim/sorvikan-site"
browser="$(command -v chromium || command -v chromium-browser || true)"
if [ -z "$browser" ]; then
  echo "site_login_browser_check: chromium is not installed (apt-get install -y chromium)" >&2
  exit 2
fi
command -v node >/dev/null || { echo "site_login_browser_check: node is not installed" >&2; exit 2; }
[ -x "$site" ] || { echo "site_login_browser_check: build sorvikan-site first ($site)" >&2; exit 2; }

work="$(mktemp -d)"
site_pid=""
cleanup() {
  if [ -n "$site_pid" ]; then
    kill -TERM "$site_pid" 2>/dev/null || true
    wait "$site_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$site" --port 0 > "$work/site.out" &
site_pid=$!
port=""
for _ in $(seq 1 100); do
  port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/site.out" 2>/dev/null || true)"
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "site_login_browser_check: the site did not start" >&2; exit 1; }

user="browser_check"
password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
# The password goes through standard input, never on a command line.
printf '{"id":"%s","password":"%s"}' "$user" "$password" |
  curl -sSf --noproxy '*' -H 'Host: auctions.sorvikan.test' -H 'Content-Type: application/json' \
    --data-binary @- "http://127.0.0.1:$port/_control/user" > /dev/null

export CHECK_BROWSER="$browser" CHECK_PORT="$port" CHECK_PROFILE="$work/profile"
export CHECK_USER="$user" CHECK_PASSWORD="$password"
timeout 120 node - <<'EOF'
const { spawn } = require('child_process');
const env = process.env;
const loginHost = 'login.sorvikan.test', portalHost = 'www.sorvikan.test';
const myStatus = 'http://my.auctions.sorvikan.test/jp/show/mystatus';
const footer = 'Yahoo Japan Corporation. All Rights Reserved';
const forwarding = '自動的にページが切り替わらない場合には';

const chrome = spawn(env.CHECK_BROWSER, [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run',
  `--user-data-dir=${env.CHECK_PROFILE}`, `--host-resolver-rules=MAP * 127.0.0.1:${env.CHECK_PORT}`,
  '--remote-debugging-pipe', 'about:blank',
], { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });

// DevTools messages on the pipe are JSON texts, each ended by a NUL byte.
let nextId = 0, pending = new Map(), buffered = Buffer.alloc(0);
chrome.stdio[4].on('data', (chunk) => {
  buffered = Buffer.concat([buffered, chunk]);
  let end;
  while ((end = buffered.indexOf(0)) >= 0) {
    const message = JSON.parse(buffered.subarray(0, end).toString('utf8'));
    buffered = buffered.subarray(end + 1);
    const waiter = message.id && pending.get(message.id);
    if (waiter) { pending.delete(message.id); waiter(message); }
  }
});
function send(method, params = {}, sessionId) {
  return new Promise((resolve, reject) => {
    const id = ++nextId;
    pending.set(id, (m) => (m.error ? reject(new Error(`${method}: ${m.error.message}`)) : resolve(m.result)));
    chrome.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
  });
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let session;
async function evaluate(expression) {
  const r = await send('Runtime.evaluate', { expression, returnByValue: true }, session);
  return r.result.value;
}
// As the program's driver waits: every 100 ms up to 10 s, for a complete page showing a text.
async function waitFor(texts, host) {
  for (let t = 0; t < 10000; t += 100) {
    await sleep(100);
    const state = await evaluate(`({ready: document.readyState, host: location.host,
      body: document.body ? document.body.innerHTML : ''})`).catch(() => null);
    if (!state || state.ready !== 'complete' || (host && state.host !== host)) continue;
    const hit = texts.find((x) => state.body.includes(x));
    if (hit) return { hit, body: state.body };
  }
  throw new Error(`no page with ${texts.join(' or ')}${host ? ' on ' + host : ''} within 10 s`);
}
async function navigate(url, host) {
  await send('Page.navigate', { url }, session);
  return waitFor([footer], host);
}

let failed = false;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failed = true;
}

async function signIn(password) {
  await navigate(`http://${loginHost}/config/login?.lg=jp&.intl=jp&logout=1`, loginHost);
  await navigate(`http://${loginHost}/config/login`, loginHost);
  // The driver's fill: text and password inputs by name, then the form whose action holds
  // "config/login" is sent with its own button.
  const sent = await evaluate(`(() => {
    const form = [...document.forms].find((f) => f.action.includes('config/login'));
    if (!form) return false;
    form.elements['login'].value = ${JSON.stringify(env.CHECK_USER)};
    form.elements['passwd'].value = ${JSON.stringify(password)};
    const button = form.querySelector('input[type=submit]');
    if (!button) return false;
    button.click();
    return true;
  })()`);
  if (!sent) throw new Error('no login form to send');
  await sleep(300);
  return waitFor([forwarding, footer]);
}

(async () => {
  const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
  ({ sessionId: session } = await send('Target.attachToTarget', { targetId, flatten: true }));
  await send('Page.enable', {}, session);
  await send('Runtime.enable', {}, session);

  const wrong = await signIn('not-the-password');
  check(wrong.body.includes('パスワードが正しくありません'), 'a wrong password gets the wrong-password page');

  const answer = await signIn(env.CHECK_PASSWORD);
  check(answer.body.includes(forwarding), 'the login lands on the forwarding page');
  const portalLink = await evaluate(`([...document.links].find((a) => a.href.includes('${portalHost}')) || {}).href || ''`);
  check(portalLink !== '', 'the forwarding page links to the portal');
  const portal = await navigate(portalLink || `http://${portalHost}/`, portalHost);
  check(portal.body.includes(`ようこそ、${env.CHECK_USER} さん`), 'the portal greets the signed-in account');

  const status = await navigate(myStatus, 'my.auctions.sorvikan.test');
  check(status.body.includes('マイ・オークション') && status.body.includes('>ウォッチリスト<'),
        'the session cookie opens マイ・オークション on another host of the domain');

  await navigate(`http://${loginHost}/config/login?.lg=jp&.intl=jp&logout=1`, loginHost);
  await send('Page.navigate', { url: myStatus }, session);
  const after = await waitFor([footer], loginHost);
  check(after.body.includes('name=".challenge"'), 'after logging out the status page sends the browser to the login form');
})()
  .catch((error) => { console.log(`FAIL ${error.message}`); failed = true; })
  .finally(async () => {
    await Promise.race([send('Browser.close').catch(() => {}), sleep(2000)]);
    chrome.kill();
    process.exit(failed ? 1 : 0);
  });
EOF
