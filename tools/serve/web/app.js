// The reading room: the reader's left form (catalog, search, result list)
// and reading view over morvane-serve's JSON answers. The pages themselves
// come from the server in a sandboxed frame that runs no script; this script
// (same origin) steps through their marks.
//
// Over a library (the catalog answer lists "members"), each member is a
// top-level branch of the catalog, the range is a member ("001") or a branch
// of one ("001/12"), the search and its export run over the library, and a
// member's pages and hit pages come from its own answers under /m/MEMBER/.
'use strict';

const kEmptyKeywordMessage = '何かキーワードを入力して検索をして下さい。';
const kCopyByteLimit = 600;

const $ = (id) => document.getElementById(id);

const state = {
  library: false,         // the catalog's top-level branches are a library's members
  range: null,            // catalog record of the search range (in a library MEMBER or
                          // MEMBER/RECORD); null: the whole collection or library
  rangeLabel: '全体',
  search: null,           // the parameters of the last search that ran
  results: { rows: [], page: 0, pages: 0 },
  sort: { key: null, descending: false },
  catalogPlace: null,     // the catalog page: its /api/page answer (and its member)
  shown: null,            // what the frame shows: {kind: 'page' | 'hit', answer}
  currentHit: 0,
  selectedNode: null,
  selectedRow: null,
};

// ---- Talking to the server -------------------------------------------------

function query(params) {
  const search = new URLSearchParams();
  for (const [name, value] of Object.entries(params)) {
    if (value !== null && value !== undefined) search.set(name, String(value));
  }
  return search.toString();
}

async function api(path, params) {
  const response = await fetch(path + '?' + query(params), { credentials: 'omit' });
  let body = null;
  try {
    body = await response.json();
  } catch (e) {
    body = { error: response.statusText };
  }
  if (!response.ok) {
    const error = new Error(body.message || body.error || String(response.status));
    error.status = response.status;
    throw error;
  }
  return body;
}

// The path of a member's own answers (relative, as every request here);
// empty in a plain collection.
function memberPath(member) {
  return member ? 'm/' + encodeURIComponent(member) + '/' : '';
}

function showMessage(text) {
  $('message').textContent = text || '';
}

// ---- Tabs -------------------------------------------------------------------

function selectTab(which) {
  const catalog = which === 'catalog';
  $('tab-catalog').setAttribute('aria-selected', String(catalog));
  $('tab-search').setAttribute('aria-selected', String(!catalog));
  $('catalog-pane').hidden = !catalog;
  $('search-pane').hidden = catalog;
}

// ---- Catalog ----------------------------------------------------------------

function buildTree(nodes, parentElement, path, member) {
  for (const node of nodes) {
    const item = document.createElement('li');
    item.setAttribute('role', 'treeitem');
    const label = document.createElement('span');
    label.className = 'node';
    label.textContent = node.name;
    label.dataset.record = node.record;
    item.appendChild(label);
    const nodePath = path.concat([node.name]);
    if (node.children.length > 0) {
      const list = document.createElement('ul');
      list.setAttribute('role', 'group');
      buildTree(node.children, list, nodePath, member || node.member);
      item.appendChild(list);
    } else {
      item.classList.add('leaf');
    }
    const owner = member || node.member;
    label.addEventListener('click', () => selectCatalogNode(node, item, label, nodePath, owner));
    parentElement.appendChild(item);
  }
}

function selectCatalogNode(node, item, label, path, member) {
  if (state.selectedNode) state.selectedNode.classList.remove('selected');
  state.selectedNode = label;
  label.classList.add('selected');
  if (node.children.length > 0) item.classList.toggle('open');
  // The node becomes the search range; a node without children shows its
  // first page.
  if (!state.library) {
    state.range = node.record;
  } else {
    state.range = node.member ? node.member : member + '/' + node.record;
  }
  state.rangeLabel = path.join('\\');
  $('range-label').textContent = state.rangeLabel;
  if (node.children.length === 0 && !node.member) showCatalogPage(member, node.record, null);
}

async function loadCatalog() {
  try {
    const answer = await api('api/catalog', {});
    if (answer.members) {
      // A library: each member a top-level branch with its own catalog.
      state.library = true;
      document.body.classList.add('library');
      const members = answer.members.map((m) => ({
        name: m.collection, record: 0, member: m.member, children: m.catalog,
      }));
      buildTree(members, $('tree'), [], null);
    } else {
      buildTree(answer.catalog, $('tree'), [], null);
    }
    document.body.dataset.catalog = 'loaded';
  } catch (e) {
    $('tree').textContent = '目録を読めませんでした：' + e.message;
  }
}

// ---- The reading view -----------------------------------------------------

function frameDocument() {
  try {
    return $('page').contentDocument;
  } catch (e) {
    return null;
  }
}

function updateToolbar() {
  const place = state.catalogPlace;
  $('previous-page').disabled = !place || place.previousPage === null;
  $('next-page').disabled = !place || place.nextPage === null;
  $('previous-volume').disabled = !place || place.previousVolume === null;
  $('next-volume').disabled = !place || place.nextVolume === null;
  $('page-box').textContent = place ? place.pageBox : '';
  const hit = state.shown && state.shown.kind === 'hit' ? state.shown.answer : null;
  const anchors = hit ? hit.anchors : 0;
  $('previous-hit').disabled = !hit || state.currentHit <= 0;
  $('next-hit').disabled = !hit || state.currentHit + 1 >= anchors;
  $('hit-counter').textContent = hit && anchors > 0 ? `${state.currentHit + 1} / ${anchors}` : '';
  $('copy-cited').disabled = !state.shown;
  $('open-in-catalog').disabled = !hit || !hit.volume;
  $('citation').textContent = state.shown ? state.shown.answer.citation : '';
}

// The 表示 options of the page: vertical writing, punctuation and
// annotations shown or hidden, drawn by the server; kept in this browser.
function layerQuery() {
  return query({
    vertical: $('layer-vertical').checked ? 1 : null,
    punctuation: $('layer-punctuation').checked ? null : 0,
    annotations: $('layer-annotations').checked ? null : 0,
  });
}

function frameUrl(url) {
  const layers = layerQuery();
  if (!layers) return url;
  return url + (url.includes('?') ? '&' : '?') + layers;
}

function showFrame(url) {
  $('page').src = frameUrl(url) + (state.shown && state.shown.kind === 'hit' ? '#0000' : '');
}

function loadLayers() {
  for (const name of ['vertical', 'punctuation', 'annotations']) {
    const stored = localStorage.getItem('morvane.layer.' + name);
    if (stored !== null) $('layer-' + name).checked = stored === '1';
  }
}

function changeLayers() {
  for (const name of ['vertical', 'punctuation', 'annotations']) {
    localStorage.setItem('morvane.layer.' + name, $('layer-' + name).checked ? '1' : '0');
  }
  // The page again as drawn now; the current hit stays the current one.
  if (state.shown) showFrame(state.shown.answer.url);
}

async function showCatalogPage(member, volume, page) {
  try {
    const answer = await api(memberPath(member) + 'api/page', { volume: volume, page: page });
    answer.member = member;
    state.catalogPlace = answer;
    state.shown = { kind: 'page', answer: answer };
    state.currentHit = 0;
    showFrame(answer.url);
    updateToolbar();
  } catch (e) {
    showMessage(e.message);
  }
}

// A hit page of the last search; in a library, from the row's member (its
// marks need the search, not its range).
async function showHitPage(member, recordIndex) {
  if (!state.search) return;
  const search = Object.assign({ record: recordIndex }, state.search);
  if (member) search.range = null;
  try {
    const answer = await api(memberPath(member) + 'api/hit', search);
    answer.member = member;
    state.shown = { kind: 'hit', answer: answer };
    state.currentHit = 0;
    showFrame(answer.url);
    updateToolbar();
  } catch (e) {
    showMessage(e.message);
  }
}

// The current hit gets its own look, as in the reader: white on dark red
// with a blue frame; the one marked before gets its old look back.
function markCurrentHit() {
  const doc = frameDocument();
  if (!doc || !state.shown || state.shown.kind !== 'hit') return;
  for (const old of doc.querySelectorAll('[data-morvane-current]')) {
    old.setAttribute('style', old.getAttribute('data-morvane-current'));
    old.removeAttribute('data-morvane-current');
  }
  const name = String(state.currentHit).padStart(4, '0');
  const anchor = doc.getElementsByName(name)[0];
  if (!anchor) return;
  let mark = anchor.nextElementSibling;
  if (!mark || mark.tagName !== 'B') mark = anchor.parentElement;
  if (!mark || mark.tagName !== 'B') return;
  mark.setAttribute('data-morvane-current', mark.getAttribute('style') || '');
  mark.setAttribute('style', 'color:#FFFFFF;background:#B00000;outline:2px solid #1E50C8;');
  mark.scrollIntoView({ block: 'center', inline: 'center' });
}

function stepHit(delta) {
  if (!state.shown || state.shown.kind !== 'hit') return;
  const next = state.currentHit + delta;
  if (next < 0 || next >= state.shown.answer.anchors) return;
  state.currentHit = next;
  markCurrentHit();
  updateToolbar();
}

function onKey(event) {
  if (event.key === 'F3') {
    event.preventDefault();
    stepHit(event.altKey || event.shiftKey ? -1 : 1);
  }
}

// The selection of the page, at most 600 bytes of the double-byte code page
// (300 Chinese characters), and the citation line.
function copyPrefix(text) {
  let bytes = 0;
  let end = 0;
  for (const character of text) {
    const size = character.codePointAt(0) > 0xFF ? 2 : 1;
    if (bytes + size > kCopyByteLimit) break;
    bytes += size;
    end += character.length;
  }
  return text.slice(0, end);
}

async function copyWithCitation() {
  const doc = frameDocument();
  const selected = doc && doc.getSelection ? doc.getSelection().toString() : '';
  let text = copyPrefix(selected);
  const citation = state.shown ? state.shown.answer.citation : '';
  if (citation) text += (text ? '\n' : '') + citation;
  try {
    await navigator.clipboard.writeText(text);
  } catch (e) {
    const area = document.createElement('textarea');
    area.value = text;
    document.body.appendChild(area);
    area.select();
    document.execCommand('copy');
    area.remove();
  }
  $('copy-cited').dataset.copied = text;
}

function openInCatalog() {
  const hit = state.shown && state.shown.kind === 'hit' ? state.shown.answer : null;
  if (!hit || !hit.volume) return;
  // The hit's page becomes the catalog page the page commands step from.
  state.catalogPlace = hit;
  updateToolbar();
}

// ---- Searching --------------------------------------------------------------

function formSearch() {
  const words = (id) => {
    const text = $(id).value.replace(/\u3000/g, ' ').trim();
    return text === '' ? null : text;
  };
  const mode = document.querySelector('input[name="mode"]:checked').value;
  return {
    q: $('keyword').value.replace(/\u3000/g, ' '),
    mode: mode,
    near: mode === 'near' ? Math.max(0, Math.min(300, parseInt($('near').value, 10) || 0)) : null,
    target: document.querySelector('input[name="target"]:checked').value,
    variants: $('variants').checked ? 1 : 0,
    range: state.range,
    not: words('excluded'),
    notpartof: words('not-part-of'),
  };
}

async function runSearch() {
  const search = formSearch();
  showMessage('');
  if (search.q.trim() === '') {
    showMessage(kEmptyKeywordMessage);
    return;
  }
  try {
    const answer = await api('api/results', search);
    state.search = search;
    showResults(answer);
  } catch (e) {
    showMessage(e.message);
  }
}

async function showResultPage(page) {
  if (!state.search) return;
  try {
    showResults(await api('api/results', Object.assign({ page: page }, state.search)));
  } catch (e) {
    showMessage(e.message);
  }
}

function contextCell(cell, context) {
  if (!context) return;
  cell.append(context.before);
  const hit = document.createElement('b');
  hit.textContent = '【' + context.hit + '】';
  cell.append(hit, context.after);
}

function renderRows() {
  const body = $('results').tBodies[0];
  body.textContent = '';
  state.selectedRow = null;
  for (const row of state.results.rows) {
    const tr = document.createElement('tr');
    const keys = ['category', 'bookTitle', 'volumeName', 'pageNumber'];
    if (state.library) keys.unshift('collection');
    for (const key of keys) {
      const td = document.createElement('td');
      td.textContent = String(row[key]);
      tr.appendChild(td);
    }
    const context = document.createElement('td');
    context.className = 'context';
    contextCell(context, row.context);
    tr.appendChild(context);
    tr.dataset.record = row.recordIndex;
    tr.addEventListener('click', () => {
      if (state.selectedRow) state.selectedRow.classList.remove('selected');
      state.selectedRow = tr;
      tr.classList.add('selected');
      showHitPage(row.member || null, row.recordIndex);
    });
    body.appendChild(tr);
  }
  for (const th of $('results').tHead.rows[0].cells) {
    th.classList.toggle('asc', th.dataset.key === state.sort.key && !state.sort.descending);
    th.classList.toggle('desc', th.dataset.key === state.sort.key && state.sort.descending);
  }
}

function showResults(answer) {
  state.results = answer;
  state.sort = { key: null, descending: false };
  $('summary').textContent = '検索集計：' + answer.summary;
  renderRows();
  const pages = answer.pages;
  $('pager').hidden = pages === 0;
  $('result-page').value = String(answer.page);
  $('result-page').readOnly = pages === 1;
  $('result-pages').textContent = '/' + pages;
  $('previous-results').disabled = answer.page <= 1;
  $('next-results').disabled = answer.page >= pages;
  $('save').hidden = pages === 0;
  $('save-csv').href = 'api/export?' + query(Object.assign({ format: 'csv' }, state.search));
  $('save-tsv').href = 'api/export?' + query(Object.assign({ format: 'tsv' }, state.search));
}

// A click on a header sorts the rows shown by that column; a second click
// reverses. Equal cells keep their order. The context sorts by the hit and
// what follows it, as a concordance does.
function sortKey(row, key) {
  if (key === 'context') return row.context ? row.context.hit + row.context.after : '';
  return row[key];
}

function sortRows(key) {
  const descending = state.sort.key === key ? !state.sort.descending : false;
  state.sort = { key: key, descending: descending };
  const rows = state.results.rows.map((row, i) => ({ row, i }));
  rows.sort((a, b) => {
    const x = sortKey(a.row, key);
    const y = sortKey(b.row, key);
    const order = x < y ? -1 : x > y ? 1 : 0;
    return (descending ? -order : order) || a.i - b.i;
  });
  state.results.rows = rows.map((entry) => entry.row);
  renderRows();
}

// The page box: a number outside 1..pages (or none) puts the current page back.
function goToTypedPage() {
  const text = $('result-page').value.trim();
  const page = /^[+]?\d+/.test(text) ? parseInt(text, 10) : 0;
  const { page: current, pages } = state.results;
  if (page < 1 || page > pages) {
    $('result-page').value = String(current);
    $('result-page').select();
  } else if (page !== current) {
    showResultPage(page);
  }
}

// ---- Wiring -----------------------------------------------------------------

function start() {
  $('tab-catalog').addEventListener('click', () => selectTab('catalog'));
  $('tab-search').addEventListener('click', () => selectTab('search'));
  $('search-form').addEventListener('submit', (event) => {
    event.preventDefault();
    // Enter with several result pages and the same keyword applies the page
    // box; the button always searches.
    const byButton = event.submitter && event.submitter.id === 'search-button';
    const same = state.search && formSearch().q === state.search.q;
    if (!byButton && state.results.pages > 1 && same) {
      goToTypedPage();
    } else {
      runSearch();
    }
  });
  $('range-whole').addEventListener('click', () => {
    state.range = null;
    state.rangeLabel = '全体';
    $('range-label').textContent = '全体';
    if (state.selectedNode) state.selectedNode.classList.remove('selected');
    state.selectedNode = null;
  });
  $('previous-results').addEventListener('click', () => {
    if (state.results.page > 1) showResultPage(state.results.page - 1);
  });
  $('next-results').addEventListener('click', () => {
    if (state.results.page < state.results.pages) showResultPage(state.results.page + 1);
  });
  $('result-page').addEventListener('change', goToTypedPage);
  $('result-page').addEventListener('keydown', (event) => {
    if (event.key === 'Enter') goToTypedPage();
  });
  for (const th of $('results').tHead.rows[0].cells) {
    th.addEventListener('click', () => sortRows(th.dataset.key));
  }
  $('previous-page').addEventListener('click', () => {
    const place = state.catalogPlace;
    if (place && place.previousPage !== null) showCatalogPage(place.member, place.volume, place.previousPage);
  });
  $('next-page').addEventListener('click', () => {
    const place = state.catalogPlace;
    if (place && place.nextPage !== null) showCatalogPage(place.member, place.volume, place.nextPage);
  });
  $('previous-volume').addEventListener('click', () => {
    const place = state.catalogPlace;
    if (place && place.previousVolume !== null) showCatalogPage(place.member, place.previousVolume, null);
  });
  $('next-volume').addEventListener('click', () => {
    const place = state.catalogPlace;
    if (place && place.nextVolume !== null) showCatalogPage(place.member, place.nextVolume, null);
  });
  $('previous-hit').addEventListener('click', () => stepHit(-1));
  $('next-hit').addEventListener('click', () => stepHit(1));
  $('copy-cited').addEventListener('click', copyWithCitation);
  $('open-in-catalog').addEventListener('click', openInCatalog);
  for (const name of ['vertical', 'punctuation', 'annotations']) {
    $('layer-' + name).addEventListener('change', changeLayers);
  }
  loadLayers();
  document.addEventListener('keydown', onKey);
  $('page').addEventListener('load', () => {
    const doc = frameDocument();
    if (doc) doc.addEventListener('keydown', onKey);
    markCurrentHit();
    document.body.dataset.loaded = state.shown ? state.shown.kind : '';
  });
  loadCatalog();
}

start();
