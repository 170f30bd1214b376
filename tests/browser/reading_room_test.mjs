// The reading room in Debian's chromium, headless, driven by puppeteer-core:
// catalog, page turning, a search, a hit page and its marks ("n / N", the
// marked text, F3), copy with citation, at 1280×800 and on a narrow window;
// then a library: one reading room over its members (a search across them, a
// hit page in the second member, page turning there, a member as the range,
// the export naming the collection), its member list and a member's own
// reading room under /m/MEMBER/.
//
// Usage: node reading_room_test.mjs BIN_DIR NPM_PREFIX
//   BIN_DIR     the folder of morvane-build and morvane-serve
//   NPM_PREFIX  where puppeteer-core is installed (scripts/install-browser-test)
// Exit status 0 passed, 1 failed, 77 skipped (no chromium or puppeteer-core).
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const [binDir, npmPrefix] = process.argv.slice(2).map((p) => resolve(p));
const chromium = '/usr/bin/chromium';
const puppeteerPath = join(npmPrefix || '', 'node_modules', 'puppeteer-core');
if (!existsSync(chromium) || !existsSync(puppeteerPath)) {
  console.log(`skipped: needs ${chromium} and ${puppeteerPath} (scripts/install-browser-test)`);
  process.exit(77);
}
const puppeteer = createRequire(join(npmPrefix, 'node_modules') + '/')('puppeteer-core');

const work = mkdtempSync(join(tmpdir(), 'morvane-browser-'));
const servers = [];
let browser = null;
let failures = 0;

function check(condition, what, detail) {
  if (condition) {
    console.log(`ok   ${what}`);
  } else {
    failures += 1;
    console.log(`FAIL ${what}${detail !== undefined ? ': ' + JSON.stringify(detail) : ''}`);
  }
}

function page(category, book, volume, body) {
  return JSON.stringify({ category, book, volume, body: [{ p: body }] }) + '\n';
}

// 學而 has three pages, the first with 子 three times (twice in a note); 爲政 two.
function buildCollection() {
  let source = '';
  source += page('經', '論語', '學而', ['子曰：學而時習之', { n: '馬曰：子者男子之通稱' }, '不亦說乎']);
  source += page('經', '論語', '學而', ['有朋自遠方來，不亦樂乎']);
  source += page('經', '論語', '學而', ['人不知而不慍，不亦君子乎']);
  source += page('經', '論語', '爲政', ['子曰：爲政以德']);
  source += page('經', '論語', '爲政', ['學而不思則罔']);
  writeFileSync(join(work, 'pages.jsonl'), source);
  const built = spawnSync(join(binDir, 'morvane-build'),
    ['collection', '--source', join(work, 'pages.jsonl'), '--out', join(work, 'collection')],
    { encoding: 'utf8' });
  if (built.status !== 0) throw new Error('morvane-build: ' + built.stderr);
}

// Two members: 經 (論語 學而, two pages, 山 once on the second) and 集
// (唐詩 五言, two pages, 山 twice on the first).
function buildLibrary() {
  let source = '';
  source += page('經', '論語', '學而', ['子曰：學而時習之']);
  source += page('經', '論語', '學而', ['仁者樂山，知者樂水']);
  source += page('集', '唐詩', '五言', ['白日依山盡，青山一髮']);
  source += page('集', '唐詩', '五言', ['欲窮千里目，更上一層樓']);
  writeFileSync(join(work, 'library.jsonl'), source);
  const built = spawnSync(join(binDir, 'morvane-build'),
    ['library', '--pages', join(work, 'library.jsonl'), '--out', join(work, 'library')],
    { encoding: 'utf8' });
  if (built.status !== 0) throw new Error('morvane-build: ' + built.stderr);
}

// Starts a server of the folder on a free port and resolves with its URL.
function startServer(folder) {
  return new Promise((resolve, reject) => {
    const server = spawn(join(binDir, 'morvane-serve'),
      ['--data', join(work, folder), '--listen', '127.0.0.1:0'],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    servers.push(server);
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const found = out.match(/at (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (found) resolve(found[1]);
    });
    server.on('exit', (code) => reject(new Error(`morvane-serve ended with ${code}`)));
    setTimeout(() => reject(new Error('morvane-serve did not start')), 10000);
  });
}

async function frameText(tab, selector) {
  return tab.evaluate((s) => {
    const doc = document.getElementById('page').contentDocument;
    const element = doc && doc.querySelector(s);
    return element ? element.textContent : null;
  }, selector);
}

async function waitLoaded(tab, kind, url) {
  await tab.waitForFunction((k, u) => {
    const frame = document.getElementById('page');
    return document.body.dataset.loaded === k && frame.contentDocument &&
      frame.contentDocument.readyState === 'complete' &&
      frame.contentWindow.location.pathname + frame.contentWindow.location.search === u;
  }, { timeout: 10000 }, kind, url);
}

async function box(tab, id) {
  return tab.evaluate((i) => {
    const r = document.getElementById(i).getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  }, id);
}

async function run() {
  buildCollection();
  const url = await startServer('collection');
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: join(work, 'profile'),
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const tab = await browser.newPage();
  const problems = [];
  tab.on('pageerror', (error) => problems.push(error.message));
  tab.on('console', (message) => {
    if (message.type() === 'error') problems.push(message.text());
  });
  await tab.setViewport({ width: 1280, height: 800 });
  await tab.goto(url, { waitUntil: 'networkidle0' });

  // The reader's layout: catalog and search on the left, the page on the right.
  const left = await box(tab, 'left');
  const right = await box(tab, 'right');
  check(left.right <= right.left + 1 && left.width >= 250 && right.width >= 700,
    'catalog beside the page at 1280×800', { left, right });
  check(await tab.$eval('#tab-catalog', (e) => e.textContent) === '目録', 'the tab 目録');

  // The catalog: open the book and its first volume, turn a page.
  await tab.waitForSelector('#tree .node');
  await tab.evaluate(() => {
    for (const node of document.querySelectorAll('#tree .node')) {
      if (node.textContent === '經' || node.textContent === '論語') node.click();
    }
  });
  await tab.evaluate(() => {
    for (const node of document.querySelectorAll('#tree .node')) {
      if (node.textContent === '學而') node.click();
    }
  });
  await waitLoaded(tab, 'page', '/page/0');
  check(await tab.$eval('#page-box', (e) => e.textContent) === '5/1', 'the page box of 學而 page 1');
  check((await frameText(tab, 'body')).includes('學而時習之'), 'the stored page in the frame');
  check(await tab.$eval('#range-label', (e) => e.textContent) === '經\\論語\\學而', 'the range label');
  await tab.click('#next-page');
  await waitLoaded(tab, 'page', '/page/1');
  check(await tab.$eval('#page-box', (e) => e.textContent) === '5/2', 'next page');
  await tab.click('#next-volume');
  await waitLoaded(tab, 'page', '/page/3');
  check(await tab.$eval('#citation', (e) => e.textContent) === '《論語》爲政 第1頁', 'next volume');

  // A search in the whole collection, the result list and a hit page.
  await tab.click('#tab-search');
  await tab.click('#range-whole');
  await tab.type('#keyword', '子');
  await tab.click('#search-button');
  await tab.waitForFunction(() => document.querySelectorAll('#results tbody tr').length > 0);
  check(await tab.$eval('#summary', (e) => e.textContent) === '検索集計：全部で 3 頁で、5 箇所でした。',
    'the summary', await tab.$eval('#summary', (e) => e.textContent));
  const context = await tab.$eval('#results tbody tr td.context', (e) => e.textContent);
  check(context.startsWith('【子】曰'), 'the context column', context);
  await tab.click('#results tbody tr');
  await tab.waitForFunction(() => document.body.dataset.loaded === 'hit' &&
    document.getElementById('hit-counter').textContent !== '');
  await tab.waitForFunction(() => {
    const doc = document.getElementById('page').contentDocument;
    return doc && doc.querySelector('[data-morvane-current]');
  });
  check(await tab.$eval('#hit-counter', (e) => e.textContent) === '1 / 3', 'n / N on the hit page');
  check(await frameText(tab, '[data-morvane-current]') === '子', 'the first mark is current');
  await tab.click('#next-hit');
  check(await tab.$eval('#hit-counter', (e) => e.textContent) === '2 / 3', 'next mark');
  const second = await tab.evaluate(() => {
    const doc = document.getElementById('page').contentDocument;
    const current = doc.querySelector('[data-morvane-current]');
    return { text: current.textContent, after: current.previousElementSibling.getAttribute('name') };
  });
  check(second.text === '子' && second.after === '0001', 'the second mark is current', second);
  await tab.keyboard.press('F3');
  check(await tab.$eval('#hit-counter', (e) => e.textContent) === '3 / 3', 'F3 steps on');
  check(await tab.$eval('#next-hit', (e) => e.disabled), 'no mark after the last');
  await tab.keyboard.down('Alt');
  await tab.keyboard.press('F3');
  await tab.keyboard.up('Alt');
  check(await tab.$eval('#hit-counter', (e) => e.textContent) === '2 / 3', 'Alt+F3 steps back');
  const marks = await tab.evaluate(() =>
    document.getElementById('page').contentDocument.querySelectorAll('a[name]').length);
  check(marks === 3, 'three numbered anchors in the page', marks);

  // Copy with citation: the selection and the citation line.
  await tab.evaluate(() => {
    const doc = document.getElementById('page').contentDocument;
    const range = doc.createRange();
    range.selectNodeContents(doc.querySelector('[data-morvane-current]'));
    doc.getSelection().removeAllRanges();
    doc.getSelection().addRange(range);
  });
  await tab.click('#copy-cited');
  await tab.waitForFunction(() => document.getElementById('copy-cited').dataset.copied !== undefined);
  check(await tab.$eval('#copy-cited', (e) => e.dataset.copied) === '子\n《論語》學而 第1頁',
    'copy with citation', await tab.$eval('#copy-cited', (e) => e.dataset.copied));

  // The frame runs no script of the page, and the page may not run one.
  const sandbox = await tab.$eval('#page', (e) => e.getAttribute('sandbox'));
  check(sandbox === 'allow-same-origin', 'the frame is sandboxed without scripts', sandbox);

  // 縦書き: the page again, drawn in vertical columns by the server, with
  // the same mark current; 句読点 off hides the punctuation.
  await tab.click('#layer-vertical');
  await waitLoaded(tab, 'hit', '/hit/0?q=%E5%AD%90&mode=and&target=full&variants=1&vertical=1');
  await tab.waitForFunction(() => {
    const doc = document.getElementById('page').contentDocument;
    return doc && doc.querySelector('[data-morvane-current]');
  });
  const writing = await tab.evaluate(() => {
    const doc = document.getElementById('page').contentDocument;
    return doc.defaultView.getComputedStyle(doc.documentElement).writingMode;
  });
  check(writing === 'vertical-rl', '縦書き draws the page in vertical columns', writing);
  check(await tab.$eval('#hit-counter', (e) => e.textContent) === '2 / 3', 'the current mark stays');
  await tab.click('#layer-punctuation');
  await waitLoaded(tab, 'hit',
    '/hit/0?q=%E5%AD%90&mode=and&target=full&variants=1&vertical=1&punctuation=0');
  const punctuation = await tab.evaluate(() => {
    const doc = document.getElementById('page').contentDocument;
    const mark = doc.querySelector('.morvane-punct');
    return mark ? doc.defaultView.getComputedStyle(mark).display : null;
  });
  check(punctuation === 'none', '句読点 off hides the punctuation', punctuation);
  await tab.click('#layer-vertical');
  await waitLoaded(tab, 'hit', '/hit/0?q=%E5%AD%90&mode=and&target=full&variants=1&punctuation=0');
  await tab.click('#layer-punctuation');
  await waitLoaded(tab, 'hit', '/hit/0?q=%E5%AD%90&mode=and&target=full&variants=1');
  // The mark is scrolled into view once the page has loaded; the window's
  // own scrolling starts over for the narrow layout.
  await tab.waitForFunction(() => {
    const doc = document.getElementById('page').contentDocument;
    return doc && doc.querySelector('[data-morvane-current]');
  });
  await tab.evaluate(() => window.scrollTo(0, 0));

  // A narrow window: the left pane above the page, nothing wider than it.
  await tab.setViewport({ width: 420, height: 800 });
  await tab.evaluate(() => window.scrollTo(0, 0));
  const narrowLeft = await box(tab, 'left');
  const narrowRight = await box(tab, 'right');
  const width = await tab.evaluate(() => document.documentElement.scrollWidth);
  check(narrowLeft.bottom <= narrowRight.top + 1 && width <= 420,
    'the left pane above the page on a narrow window', { narrowLeft, narrowRight, width });
  check(narrowRight.height >= 300, 'the page keeps room on a narrow window', narrowRight);

  // A library: one reading room over every member at /, each member a
  // top-level branch of the catalog.
  buildLibrary();
  const libraryUrl = await startServer('library');
  await tab.setViewport({ width: 1280, height: 800 });
  await tab.goto(libraryUrl, { waitUntil: 'networkidle0' });
  await tab.waitForFunction(() => document.body.dataset.catalog === 'loaded');
  const tops = await tab.$$eval('#tree > li > .node', (nodes) => nodes.map((n) => n.textContent));
  check(tops.join(',') === '經,集', 'the members are the top-level branches', tops);

  // A search across the members: one list in library order naming them.
  await tab.click('#tab-search');
  await tab.type('#keyword', '山');
  await tab.click('#search-button');
  await tab.waitForFunction(() => document.querySelectorAll('#results tbody tr').length > 0);
  check(await tab.$eval('#summary', (e) => e.textContent) === '検索集計：全部で 2 頁で、3 箇所でした。',
    'the summary over the library', await tab.$eval('#summary', (e) => e.textContent));
  const named = await tab.$$eval('#results tbody tr', (rows) =>
    rows.map((r) => r.cells[0].textContent + ' ' + r.cells[1].textContent));
  check(named.join(',') === '經 經,集 集', 'each row names its member', named);

  // A hit in the second member: its marks, "n / N" and the member's citation.
  await tab.click('#results tbody tr:nth-child(2)');
  await waitLoaded(tab, 'hit', '/m/002/hit/0?q=%E5%B1%B1&mode=and&target=full&variants=1');
  await tab.waitForFunction(() => {
    const doc = document.getElementById('page').contentDocument;
    return doc && doc.querySelector('[data-morvane-current]');
  });
  check(await frameText(tab, '[data-morvane-current]') === '山', "the second member's hit page marks 山");
  check(await tab.$eval('#hit-counter', (e) => e.textContent) === '1 / 2', 'n / N in the second member');
  await tab.click('#next-hit');
  check(await tab.$eval('#hit-counter', (e) => e.textContent) === '2 / 2', 'the next mark there');
  const marked = await tab.evaluate(() => {
    const doc = document.getElementById('page').contentDocument;
    return doc.querySelector('[data-morvane-current]').previousElementSibling.getAttribute('name');
  });
  check(marked === '0001', 'the second mark is current', marked);
  check(await tab.$eval('#citation', (e) => e.textContent) === '集 《唐詩》五言 第1頁',
    "the citation names the member", await tab.$eval('#citation', (e) => e.textContent));

  // Page turning stays inside the member.
  await tab.click('#open-in-catalog');
  await tab.click('#next-page');
  await waitLoaded(tab, 'page', '/m/002/page/1');
  check(await tab.$eval('#citation', (e) => e.textContent) === '集 《唐詩》五言 第2頁',
    'the next page of the member', await tab.$eval('#citation', (e) => e.textContent));

  // A member as the range, and the export naming the collection.
  await tab.click('#tab-catalog');
  await tab.evaluate(() => {
    for (const node of document.querySelectorAll('#tree > li > .node')) {
      if (node.textContent === '集') node.click();
    }
  });
  check(await tab.$eval('#range-label', (e) => e.textContent) === '集', 'a member as the range');
  await tab.click('#tab-search');
  await tab.click('#search-button');
  await tab.waitForFunction(() =>
    document.getElementById('summary').textContent === '検索集計：全部で 1 頁で、2 箇所でした。');
  const exported = await tab.evaluate(async () => {
    const response = await fetch(document.getElementById('save-tsv').href);
    return response.text();
  });
  check(exported.includes('\trange\t集') &&
    exported.includes('collection\tcategory\tbook\tvolume\tpage\thits\tcontext\n集\t集\t唐詩\t五言\t1\t2\t'),
  'the export of the member range names the collection', exported);

  // The member list, and a member's own reading room under its prefix.
  await tab.goto(libraryUrl + 'members', { waitUntil: 'networkidle0' });
  const members = await tab.$$eval('li a', (links) => links.map((a) => a.textContent + ' ' + a.getAttribute('href')));
  check(members.join(',') === '經 /m/001/,集 /m/002/', 'the library lists its members', members);
  await tab.click('li:nth-child(2) a');
  await tab.waitForSelector('#tree .node');
  check(await tab.$eval('#tree .node', (e) => e.textContent) === '集', "the member's own catalog");
  await tab.click('#tab-search');
  await tab.click('#range-whole');
  await tab.type('#keyword', '山');
  await tab.click('#search-button');
  await tab.waitForFunction(() => document.querySelectorAll('#results tbody tr').length > 0);
  check(await tab.$eval('#summary', (e) => e.textContent) === '検索集計：全部で 1 頁で、2 箇所でした。',
    "the member's summary", await tab.$eval('#summary', (e) => e.textContent));
  await tab.click('#results tbody tr');
  await waitLoaded(tab, 'hit', '/m/002/hit/0?q=%E5%B1%B1&mode=and&target=full&variants=1');
  check(await tab.$eval('#hit-counter', (e) => e.textContent) === '1 / 2', 'n / N in the member');

  check(problems.length === 0, 'no script errors', problems);
}

try {
  await run();
} catch (error) {
  failures += 1;
  console.log('FAIL ' + (error && error.stack ? error.stack : error));
} finally {
  if (browser) await browser.close();
  for (const server of servers) server.kill();
  rmSync(work, { recursive: true, force: true });
}
console.log(failures === 0 ? 'passed' : `${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
