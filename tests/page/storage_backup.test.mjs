// Backup cookies of the six mirrored local-storage keys: creation, attributes,
// restore at document start, encoding round trips, removal, and what is left alone.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startHarness, cookieJar, seedCookie, nowSeconds, HOST, MIRRORED_KEYS, DAY_SECONDS,
} from './harness.mjs';

let site;
before(async () => { site = await startHarness(); });
after(async () => { await site?.close(); });

const TIMEOUT = { timeout: 60_000 };
const firstReads = (page) => page.evaluate(() => window.site.firstReads);
const backupNames = (jar) => Object.keys(jar).filter((name) => name.startsWith('__bak_')).sort();

test('first run restores nothing; the first playerId write makes a host-only 24-hour Lax backup', TIMEOUT, async () => {
  const { context, page, pageErrors } = await site.open();
  await page.goto(site.url('index.html'));
  const reads = await firstReads(page);
  for (const key of MIRRORED_KEYS) assert.equal(reads[key], null, key);
  assert.deepEqual(await context.cookies(), []);

  const writtenFrom = nowSeconds();
  await page.evaluate(() => localStorage.setItem('playerId', 'player-7'));
  const writtenUntil = nowSeconds();

  const jar = await cookieJar(context);
  assert.deepEqual(Object.keys(jar), ['__bak_playerId']);
  const backup = jar.__bak_playerId;
  assert.equal(backup.value, 'player-7');
  assert.equal(backup.path, '/');
  assert.equal(backup.domain, HOST, 'host-only: no Domain attribute, so no leading dot');
  assert.equal(backup.sameSite, 'Lax');
  assert.equal(backup.secure, false);
  assert.equal(backup.httpOnly, false);
  assert.ok(backup.expires >= writtenFrom + DAY_SECONDS - 0.5 && backup.expires <= writtenUntil + DAY_SECONDS + 0.5,
    `expiry ${backup.expires} should be 86400 s after the write (${writtenFrom}..${writtenUntil})`);
  assert.deepEqual(pageErrors, []);
  await context.close();
});

test('every missing key is restored from its backup before the page\'s first script, backups untouched', TIMEOUT, async () => {
  const { context, page, pageErrors } = await site.open();
  const base = Math.floor(nowSeconds()) + 5000;
  const values = {
    playerId: 'p-1', roomCode: 'ROOM;42', reconnectSecret: 's=e cret', authToken: '{"t":"ü"}', aa: '', lowperf: '1',
  };
  let n = 0;
  for (const key of MIRRORED_KEYS) {
    await seedCookie(context, site.origin, `__bak_${key}`, encodeURIComponent(values[key]), base + 10 * n++);
  }

  await page.goto(site.url('index.html'));
  const reads = await firstReads(page);
  for (const key of MIRRORED_KEYS) assert.strictEqual(reads[key], values[key], key);

  // A restore never writes the cookie: value and expiry are as seeded.
  const jar = await cookieJar(context);
  n = 0;
  for (const key of MIRRORED_KEYS) {
    const backup = jar[`__bak_${key}`];
    assert.equal(backup.value, encodeURIComponent(values[key]), key);
    assert.ok(Math.abs(backup.expires - (base + 10 * n++)) < 1, `${key} expiry moved to ${backup.expires}`);
  }
  assert.deepEqual(pageErrors, []);
  await context.close();
});

test('local storage wins over a different backup, which keeps its value and expiry', TIMEOUT, async () => {
  const { context, page, pageErrors } = await site.open();
  await page.goto(site.url('index.html'));
  // Property syntax writes local storage without the mirror.
  await page.evaluate(() => { localStorage.roomCode = 'from-storage'; localStorage.aa = ''; });
  assert.deepEqual(await context.cookies(), [], 'property syntax is not mirrored');
  const expires = Math.floor(nowSeconds()) + 3000;
  await seedCookie(context, site.origin, '__bak_roomCode', 'from-cookie', expires);
  await seedCookie(context, site.origin, '__bak_aa', 'not-empty', expires);

  await page.reload();
  const reads = await firstReads(page);
  assert.equal(reads.roomCode, 'from-storage');
  assert.equal(reads.aa, '', 'an entry holding the empty text counts as present');
  const jar = await cookieJar(context);
  assert.equal(jar.__bak_roomCode.value, 'from-cookie');
  assert.ok(Math.abs(jar.__bak_roomCode.expires - expires) < 1);
  assert.equal(jar.__bak_aa.value, 'not-empty');
  assert.deepEqual(pageErrors, []);
  await context.close();
});

test('values come back exactly as written', TIMEOUT, async (t) => {
  const cases = [
    ['semicolons', 'a;b;c'],
    ['equals signs', 'k=v==w'],
    ['spaces inside and around', '  two  spaces  '],
    ['commas', 'a,b,c'],
    ['double quotes', '"quoted"'],
    ['single quotes', "it's"],
    ['JSON text', '{"room":"AB12","seats":[1,2],"note":"x; y=z"}'],
    ['non-ASCII text', 'Grüße, 日本語 🎲'],
    ['percent-encoding as text', '%E0%A4%A'],
    ['plus and backslash', 'a+b\\c'],
    ['cookie syntax as text', '__bak_roomCode=x; path=/; max-age=0'],
    ['the empty text', ''],
  ];
  const { context, page, pageErrors } = await site.open();
  await page.goto(site.url('index.html'));
  for (const [name, value] of cases) {
    await t.test(name, async () => {
      await page.evaluate((v) => localStorage.setItem('authToken', v), value);
      const jar = await cookieJar(context);
      assert.ok(jar.__bak_authToken, 'backup exists');
      assert.equal(jar.__bak_authToken.value, encodeURIComponent(value), 'stored URI-component encoded');
      // clear() is not mirrored, so the next document must restore from the cookie.
      await page.evaluate(() => localStorage.clear());
      await page.reload();
      assert.strictEqual((await firstReads(page)).authToken, value);
    });
  }
  assert.deepEqual(pageErrors, []);
  await context.close();
});

test('writing the same value again starts the 24 hours afresh', TIMEOUT, async () => {
  const { context, page, pageErrors } = await site.open();
  await page.goto(site.url('index.html'));
  await page.evaluate(() => localStorage.setItem('reconnectSecret', 'same'));
  // Stand in for a backup written long ago: one minute left.
  const nearlyExpired = Math.floor(nowSeconds()) + 60;
  await seedCookie(context, site.origin, '__bak_reconnectSecret', 'same', nearlyExpired);
  assert.ok(Math.abs((await cookieJar(context)).__bak_reconnectSecret.expires - nearlyExpired) < 1);

  const writtenFrom = nowSeconds();
  await page.evaluate(() => localStorage.setItem('reconnectSecret', 'same'));
  const backup = (await cookieJar(context)).__bak_reconnectSecret;
  assert.equal(backup.value, 'same');
  assert.ok(backup.expires >= writtenFrom + DAY_SECONDS - 0.5, `expiry ${backup.expires} did not restart`);
  assert.deepEqual(pageErrors, []);
  await context.close();
});

test('removeItem deletes the backup, so the key stays gone in the next document', TIMEOUT, async () => {
  const { context, page, pageErrors } = await site.open();
  await page.goto(site.url('index.html'));
  await page.evaluate(() => { localStorage.setItem('roomCode', 'R1'); localStorage.setItem('lowperf', '1'); });
  assert.deepEqual(backupNames(await cookieJar(context)), ['__bak_lowperf', '__bak_roomCode']);
  const returned = await page.evaluate(() => String(localStorage.removeItem('roomCode')));
  assert.equal(returned, 'undefined');
  assert.deepEqual(backupNames(await cookieJar(context)), ['__bak_lowperf']);
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  const reads = await firstReads(page);
  assert.equal(reads.roomCode, null);
  assert.equal(reads.lowperf, '1');
  assert.deepEqual(pageErrors, []);
  await context.close();
});

test('keys that are not mirrored, session storage, property syntax and delete leave the backups alone', TIMEOUT, async () => {
  const { context, page, pageErrors } = await site.open();
  const expires = Math.floor(nowSeconds()) + 4000;
  await seedCookie(context, site.origin, '__bak_playerId', 'kept', expires);
  await page.goto(site.url('index.html'));
  assert.equal((await firstReads(page)).playerId, 'kept');

  const stored = await page.evaluate(() => {
    const others = ['PlayerId', 'playerid', 'PLAYERID', 'playerId ', ' playerId', 'localGame', 'unrelated'];
    for (const key of others) localStorage.setItem(key, `v-${key}`);
    localStorage.removeItem('PlayerId');
    sessionStorage.setItem('playerId', 'session');
    const session = sessionStorage.getItem('playerId');
    sessionStorage.removeItem('roomCode');
    sessionStorage.removeItem('playerId');
    localStorage.roomCode = 'by-property';
    delete localStorage.playerId;
    return {
      others: others.map((key) => localStorage.getItem(key)),
      session,
      sessionAfter: sessionStorage.getItem('playerId'),
      playerId: localStorage.getItem('playerId'),
      roomCode: localStorage.getItem('roomCode'),
    };
  });
  // Local storage itself did every one of those changes.
  assert.deepEqual(stored.others,
    [null, 'v-playerid', 'v-PLAYERID', 'v-playerId ', 'v- playerId', 'v-localGame', 'v-unrelated']);
  assert.equal(stored.session, 'session');
  assert.equal(stored.sessionAfter, null);
  assert.equal(stored.playerId, null);
  assert.equal(stored.roomCode, 'by-property');

  const jar = await cookieJar(context);
  assert.deepEqual(Object.keys(jar), ['__bak_playerId']);
  assert.equal(jar.__bak_playerId.value, 'kept');
  assert.ok(Math.abs(jar.__bak_playerId.expires - expires) < 1);

  // The key deleted without removeItem comes back from its backup.
  await page.reload();
  assert.equal((await firstReads(page)).playerId, 'kept');
  assert.deepEqual(pageErrors, []);
  await context.close();
});

test('clear keeps the backups and the next document restores every mirrored key', TIMEOUT, async () => {
  const { context, page, pageErrors } = await site.open();
  await page.goto(site.url('index.html'));
  const values = Object.fromEntries(MIRRORED_KEYS.map((key, i) => [key, `${key}-${i}`]));
  await page.evaluate((all) => {
    for (const [key, value] of Object.entries(all)) localStorage.setItem(key, value);
    localStorage.clear();
  }, values);
  assert.deepEqual(backupNames(await cookieJar(context)), MIRRORED_KEYS.map((key) => `__bak_${key}`).sort());
  await page.goto(site.url('index.html?after-clear'));
  const reads = await firstReads(page);
  for (const key of MIRRORED_KEYS) assert.equal(reads[key], values[key], key);
  assert.deepEqual(pageErrors, []);
  await context.close();
});

test('the localGame flag lasts for its document only, and its cookie is removed', TIMEOUT, async () => {
  const { context, page, pageErrors } = await site.open();
  await seedCookie(context, site.origin, '__bak_localGame', '1', Math.floor(nowSeconds()) + 4000);
  await page.goto(site.url('index.html'));
  assert.equal((await cookieJar(context)).__bak_localGame, undefined, '__bak_localGame removed at document start');

  await page.evaluate(() => localStorage.setItem('localGame', 'true'));
  assert.equal(await page.evaluate(() => new Promise((resolve) => {
    setTimeout(() => resolve(localStorage.getItem('localGame')), 50);
  })), 'true', 'the flag stays for the rest of the document');
  assert.equal((await cookieJar(context)).__bak_localGame, undefined, 'the flag is never backed up');

  await page.reload();
  assert.equal((await firstReads(page)).localGame, null, 'removed at the start of a reload');

  await page.evaluate(() => localStorage.setItem('localGame', 'true'));
  await page.goto(site.url('blank.html'));
  assert.equal(await page.evaluate(() => localStorage.getItem('localGame')), null, 'removed after navigation');

  // A fragment change keeps the document, so the flag survives it.
  await page.evaluate(() => localStorage.setItem('localGame', 'true'));
  await page.goto(site.url('blank.html#elsewhere'));
  assert.equal(await page.evaluate(() => localStorage.getItem('localGame')), 'true');
  assert.deepEqual(pageErrors, []);
  await context.close();
});

test('every way of calling setItem or removeItem on localStorage reaches the mirror', TIMEOUT, async () => {
  const { context, page, pageErrors } = await site.open();
  await page.goto(site.url('index.html'));
  const result = await page.evaluate(() => {
    const returned = localStorage.setItem('aa', 'direct');
    Storage.prototype.setItem.call(localStorage, 'lowperf', 'via-prototype');
    const detached = localStorage.setItem;
    detached.call(localStorage, 'roomCode', 'detached');
    Reflect.apply(Object.getPrototypeOf(localStorage).setItem, localStorage, ['authToken', 'reflect']);
    localStorage.setItem('playerId', 'doomed');
    Storage.prototype.removeItem.call(localStorage, 'playerId');
    return { returned: String(returned), keys: Object.keys(localStorage).sort() };
  });
  assert.equal(result.returned, 'undefined');
  // No method shows up as a stored key.
  assert.deepEqual(result.keys, ['aa', 'authToken', 'lowperf', 'roomCode']);
  const jar = await cookieJar(context);
  assert.deepEqual(
    Object.fromEntries(backupNames(jar).map((name) => [name, jar[name].value])),
    { __bak_aa: 'direct', __bak_authToken: 'reflect', __bak_lowperf: 'via-prototype', __bak_roomCode: 'detached' });
  assert.deepEqual(pageErrors, []);
  await context.close();
});

test('the script defines no global names', TIMEOUT, async () => {
  const globalsOf = async (script) => {
    const { context, page } = await site.open({ shell: false, script });
    await page.goto(site.url('blank.html'));
    const names = await page.evaluate(() => Object.getOwnPropertyNames(window).sort());
    await context.close();
    return names;
  };
  const without = await globalsOf(false);
  const withScript = await globalsOf(true);
  assert.ok(without.length > 100, 'sanity: the window has its usual properties');
  assert.deepEqual(withScript, without);
});
