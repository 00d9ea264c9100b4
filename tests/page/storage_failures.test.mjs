// What happens when a backup, a value, the storage or the cookie store does
// not cooperate: the site's own storage calls and document start keep working,
// and no backup is left holding an outdated value.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, cookieJar, seedCookie, nowSeconds } from './harness.mjs';

let site;
before(async () => { site = await startHarness(); });
after(async () => { await site?.close(); });

const TIMEOUT = { timeout: 60_000 };
const firstReads = (page) => page.evaluate(() => window.site.firstReads);
// What setting `key` to `value` does in the page: whether it threw, and whether it was stored.
const setItemOutcome = (page, key, value) => page.evaluate(([k, v]) => {
  try {
    localStorage.setItem(k, v);
  } catch (error) {
    return { threw: String(error) };
  }
  return { threw: null, stored: localStorage.getItem(k) === v };
}, [key, value]);

test('a backup that is not valid percent-encoding is dropped without breaking document start', TIMEOUT, async (t) => {
  const malformed = ['%E0%A4%A', '%', '%ZZ', '%C3', 'ok%2'];
  for (const raw of malformed) {
    await t.test(raw, async () => {
      const { context, page, pageErrors } = await site.open();
      const expires = Math.floor(nowSeconds()) + 4000;
      // The broken backup comes first in the restore order; later keys must still be restored.
      await seedCookie(context, site.origin, '__bak_playerId', raw, expires);
      await seedCookie(context, site.origin, '__bak_roomCode', 'ok%3Bvalue', expires);
      await seedCookie(context, site.origin, '__bak_lowperf', '1', expires);
      await page.goto(site.url('index.html'));
      assert.deepEqual(pageErrors, []);
      const reads = await firstReads(page);
      assert.equal(reads.playerId, null);
      assert.equal(reads.roomCode, 'ok;value');
      assert.equal(reads.lowperf, '1');
      const jar = await cookieJar(context);
      assert.equal(jar.__bak_playerId, undefined, 'the broken backup is removed');
      assert.ok(jar.__bak_roomCode && jar.__bak_lowperf, 'good backups stay');

      // The site's own write works and makes a good backup.
      await page.evaluate(() => localStorage.setItem('playerId', 'fresh'));
      assert.equal((await cookieJar(context)).__bak_playerId.value, 'fresh');
      assert.deepEqual(pageErrors, []);
      await context.close();
    });
  }
});

test('a broken backup beside a present key: local storage keeps its value and the backup goes', TIMEOUT, async () => {
  const { context, page, pageErrors } = await site.open();
  await page.goto(site.url('index.html'));
  await page.evaluate(() => { localStorage.authToken = 'in-storage'; });
  await seedCookie(context, site.origin, '__bak_authToken', '%E0%A4%A', Math.floor(nowSeconds()) + 4000);
  await page.reload();
  assert.equal((await firstReads(page)).authToken, 'in-storage');
  assert.equal((await cookieJar(context)).__bak_authToken, undefined);
  assert.deepEqual(pageErrors, []);
  await context.close();
});

test('a value with an unpaired surrogate is stored, does not throw, and drops the outdated backup', TIMEOUT, async (t) => {
  const values = [['lone high surrogate', 'a\uD800b'], ['lone low surrogate', '\uDC00x'], ['reversed pair', '\uDE00\uD83D']];
  for (const [name, value] of values) {
    await t.test(name, async () => {
      const { context, page, pageErrors } = await site.open();
      await page.goto(site.url('index.html'));
      await page.evaluate(() => localStorage.setItem('playerId', 'old'));
      assert.equal((await cookieJar(context)).__bak_playerId.value, 'old');

      const outcome = await setItemOutcome(page, 'playerId', value);
      assert.deepEqual(outcome, { threw: null, stored: true });
      assert.equal((await cookieJar(context)).__bak_playerId, undefined, 'no backup with the old value');

      // Had "old" survived, it would come back here in place of the newer value.
      await page.evaluate(() => localStorage.clear());
      await page.reload();
      assert.equal((await firstReads(page)).playerId, null);
      assert.deepEqual(pageErrors, []);
      await context.close();
    });
  }
});

test('a backup the engine refuses (over the cookie size limit) is not left holding the old value', TIMEOUT, async (t) => {
  const cases = [
    // [name, value, the engine takes it as a cookie]
    ['3000 ASCII characters', 'x'.repeat(3000), true],
    ['5000 ASCII characters', 'x'.repeat(5000), false],
    ['1000 characters that encode to 6000', 'é'.repeat(1000), false],
  ];
  for (const [name, value, fits] of cases) {
    await t.test(name, async () => {
      const { context, page, pageErrors } = await site.open();
      await page.goto(site.url('index.html'));
      // The engine's own verdict on a cookie this size, written directly.
      const accepted = await page.evaluate((v) => {
        document.cookie = `probe=${encodeURIComponent(v)}; path=/`;
        const taken = document.cookie.includes('probe=');
        document.cookie = 'probe=; path=/; max-age=0';
        return taken;
      }, value);
      assert.equal(accepted, fits, 'precondition: the engine\'s cookie size limit');

      await page.evaluate(() => localStorage.setItem('authToken', 'old'));
      const outcome = await setItemOutcome(page, 'authToken', value);
      assert.deepEqual(outcome, { threw: null, stored: true });

      const backup = (await cookieJar(context)).__bak_authToken;
      if (fits) {
        assert.equal(backup?.value, encodeURIComponent(value));
      } else {
        assert.equal(backup, undefined, 'the refused write must not leave "old" behind');
      }
      await page.evaluate(() => localStorage.clear());
      await page.reload();
      assert.equal((await firstReads(page)).authToken, fits ? value : null);
      assert.deepEqual(pageErrors, []);
      await context.close();
    });
  }
});

test('a document whose storage cannot be reached still gets the fullscreen keys', TIMEOUT, async () => {
  // Served with "Content-Security-Policy: sandbox allow-scripts": an opaque
  // origin, where the engine itself refuses local storage and cookies.
  const { context, page, pageErrors } = await site.open();
  await page.goto(site.url('sandboxed.html'));
  assert.equal(await page.evaluate(() => window.site.storageError), 'SecurityError', 'precondition: storage throws');
  await page.keyboard.press('F11');
  await page.keyboard.press('Alt+Enter');
  assert.deepEqual(await page.evaluate(() => window.__invokeCalls), [['toggle_fullscreen'], ['toggle_fullscreen']]);
  const pressed = await page.evaluate(() => window.site.keydowns.filter((event) => event.key !== 'Alt'));
  assert.deepEqual(pressed, [{ key: 'F11', defaultPrevented: true }, { key: 'Enter', defaultPrevented: true }]);
  assert.deepEqual(pageErrors, []);
  await context.close();
});

test('storage switched off while cookies work: backups are kept, the flag cookie still goes', TIMEOUT, async () => {
  const { context, page, pageErrors } = await site.open({
    before: `Object.defineProperty(window, 'localStorage', { configurable: true, get() {
      throw new DOMException('Access is denied for this document.', 'SecurityError'); } });`,
  });
  const expires = Math.floor(nowSeconds()) + 4000;
  await seedCookie(context, site.origin, '__bak_playerId', 'kept', expires);
  await seedCookie(context, site.origin, '__bak_localGame', '1', expires);
  await page.goto(site.url('blank.html'));
  assert.deepEqual(pageErrors, []);

  const jar = await cookieJar(context);
  assert.equal(jar.__bak_playerId.value, 'kept');
  assert.ok(Math.abs(jar.__bak_playerId.expires - expires) < 1);
  assert.equal(jar.__bak_localGame, undefined);

  // Storage methods were left as the engine made them.
  const session = await page.evaluate(() => {
    sessionStorage.setItem('playerId', 'session');
    return { value: sessionStorage.getItem('playerId'), native: /\[native code\]/.test(String(Storage.prototype.setItem)) };
  });
  assert.deepEqual(session, { value: 'session', native: true });
  assert.deepEqual(Object.keys(await cookieJar(context)).sort(), ['__bak_playerId']);

  await page.keyboard.press('F11');
  assert.deepEqual(await page.evaluate(() => window.__invokeCalls), [['toggle_fullscreen']]);
  assert.deepEqual(pageErrors, []);
  await context.close();
});

test('a failing real write reaches the caller unchanged and leaves the backup as it was', TIMEOUT, async (t) => {
  const cases = [
    // [name, the call, error name]
    ['storage full', () => localStorage.setItem('playerId', 'x'.repeat(12 * 1024 * 1024)), 'QuotaExceededError'],
    ['setItem without a value', () => localStorage.setItem('playerId'), 'TypeError'],
    ['removeItem without a key', () => localStorage.removeItem(), 'TypeError'],
  ];
  const { context, page, pageErrors } = await site.open();
  await page.goto(site.url('index.html'));
  await page.evaluate(() => localStorage.setItem('playerId', 'old'));
  const before = (await cookieJar(context)).__bak_playerId;
  for (const [name, call, errorName] of cases) {
    await t.test(name, async () => {
      const outcome = await page.evaluate(`(() => {
        try { (${call})(); } catch (error) { return { error: error.name, value: localStorage.getItem('playerId') }; }
        return { error: null };
      })()`);
      assert.deepEqual(outcome, { error: errorName, value: 'old' });
      const after = (await cookieJar(context)).__bak_playerId;
      assert.equal(after.value, 'old');
      assert.equal(after.expires, before.expires, 'the backup was not rewritten');
    });
  }
  assert.deepEqual(pageErrors, []);
  await context.close();
});
