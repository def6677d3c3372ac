// The style sheet and the script of the record map page, written into every page so that it
// needs no other file.
//
// The script reads each record's table (its rows carry the item values as data attributes)
// and draws the byte map: the record cut into lines of a fixed number of bytes, one lane per
// map row in each line (the record's own items, then each REDEFINES alternative), each group
// as a bracket in a band above the boxes of its row. Only lines where a box or bracket begins
// or ends are drawn; a run of lines inside one long item is drawn as one gap line, so that the
// page's size follows the number of items, not the number of bytes. A table is drawn once,
// with one box for its further occurrences, which shows them when chosen (in steps that keep
// the map small). The search finds items by name or the items at a byte, marks them in the
// map (class "found", attribute data-found) and lists them; a search in the address's fragment
// (#find=1234) is run when the page is loaded.
#include "layout/record_map_html.h"

namespace qm::layout {

const std::string_view kRecordMapStyle = R"css(:root { --band: 15px; --box: 28px; --gutter: 13em; color-scheme: light; }
* { box-sizing: border-box; }
body { margin: 0; font: 14px/1.35 system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; color: #1b1b1b; background: #fff; }
header.top { position: sticky; top: 0; z-index: 5; background: #f4f6f8; border-bottom: 1px solid #c8ced6; padding: .5em 1em; }
h1 { font-size: 1.15em; margin: 0 0 .35em; }
h1 .rules { font-weight: normal; color: #555; font-size: .85em; margin-left: .6em; }
form#find { display: flex; gap: .5em; align-items: center; flex-wrap: wrap; }
#q { width: 26em; max-width: 100%; font: inherit; padding: .2em .4em; }
#result { margin: .3em 0 0; font-size: .92em; }
#result:empty { display: none; }
#result ul { margin: .2em 0; padding-left: 1.3em; max-height: 9em; overflow: auto; }
#result li { cursor: pointer; }
#records { margin-top: .3em; font-size: .9em; }
#records a { margin-right: .8em; }
.legend { margin: .35em 0 0; font-size: .85em; }
.swatch { display: inline-block; padding: 0 .45em; border: 1px solid #888; margin-right: .25em; }
main { padding: 0 1em 3em; }
section.record { margin-top: 1.2em; content-visibility: auto; contain-intrinsic-size: auto 800px; }
section.record h2 { font-size: 1.1em; margin: .4em 0 .1em; }
h2 .size, h2 .hex { font-weight: normal; color: #444; }
.badge { background: #b00020; color: #fff; padding: 0 .4em; border-radius: 3px; font-size: .85em; }
.facts { margin: 0 0 .3em; color: #555; font-size: .9em; }
.notes { margin: .2em 0 .4em; color: #8a0015; }
.notes:empty { display: none; }
.map { font: 11px/1.2 ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace; margin: .4em 0 .8em; }
.ruler, .lane, .gap { display: flex; }
.ruler .bytes { height: 1.3em; position: relative; color: #666; }
.ruler .tick { position: absolute; top: 0; border-left: 1px solid #999; padding-left: 2px; white-space: nowrap; }
.gutter { flex: 0 0 var(--gutter); padding-right: .5em; text-align: right; color: #555; overflow: hidden; white-space: nowrap; text-overflow: ellipsis; }
.gutter b { color: #1b1b1b; }
.lane .gutter.alt { color: #6a3d9a; font-style: italic; }
.line { border-top: 1px solid #e2e5e9; padding: 2px 0; break-inside: avoid; }
.bytes { flex: 1 1 auto; position: relative; min-width: 0; }
.lane .bytes { background-image: linear-gradient(to right, #e6e8eb 1px, transparent 1px); background-size: calc(100% / var(--per)) 100%; }
.piece { position: absolute; overflow: hidden; white-space: nowrap; text-overflow: ellipsis; print-color-adjust: exact; -webkit-print-color-adjust: exact; }
.piece.box, .piece.empty, .piece.slack, .piece.repeat { height: calc(var(--box) - 2px); border: 1px solid #555; padding: 0 3px; line-height: calc(var(--box) - 4px); }
.piece.cl { border-left-style: dashed; }
.piece.cr { border-right-style: dashed; }
.piece.empty { min-width: 3px; padding: 0; background: #fff; border-color: #b00020; }
.piece.bracket { height: calc(var(--band) - 2px); border-top: 2px solid #445; border-left: 2px solid #445; border-right: 2px solid #445; font-size: 10px; line-height: 11px; padding: 0 3px; color: #223; }
.piece.bracket.cl { border-left: none; }
.piece.bracket.cr { border-right: none; }
.piece.slack { background: repeating-linear-gradient(45deg, #9aa0a6 0 2px, #fff 2px 6px); color: #333; }
.piece.repeat { background: repeating-linear-gradient(90deg, #f2f2f2 0 8px, #e0e0e0 8px 9px); border-style: dashed; cursor: pointer; color: #333; }
.piece.tight .label { display: none; }
.k-character { background-color: #cfe3ff; }
.k-numeric { background-color: #d3efc4; }
.k-binary { background-color: #ffd7a1; }
.k-packed { background-color: #fff0a0; }
.k-float { background-color: #f5c6e4; }
.k-index { background-color: #ddd0f5; }
.k-pointer { background-color: #c8e6e3; }
.k-group { background-color: #eeeeee; }
.piece.bracket { background: none; }
.piece:focus { outline: 3px solid #1a5fb4; outline-offset: -1px; z-index: 2; }
.piece.found { outline: 3px solid #d4000f; outline-offset: -2px; z-index: 3; }
table.items tr.found td { background: #ffd9dc; }
.gap .bytes { color: #666; font-style: italic; padding: .15em .3em; border: 1px dotted #aaa; }
table.items { border-collapse: collapse; font: 12px/1.3 ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace; margin-bottom: .5em; }
table.items th, table.items td { border: 1px solid #d5d9de; padding: 1px 6px; white-space: nowrap; }
table.items th { background: #eef1f4; position: sticky; top: 0; }
table.items td.n { text-align: right; }
table.items td.name { padding-left: calc(var(--depth, 0) * 1.2em + .4em); }
table.items tr.current td { background: #fff7c2; }
#details { position: fixed; right: .8em; bottom: .8em; max-width: 32em; background: #fffdf0; border: 1px solid #b9ad6a; padding: .4em .6em; font: 12px/1.35 ui-monospace, monospace; white-space: pre-wrap; box-shadow: 0 1px 4px rgba(0,0,0,.25); }
#details:empty { display: none; }
@media print {
  header.top { position: static; background: none; border: none; }
  form#find, #result, #records, #details { display: none; }
  .line { break-inside: avoid; }
  table.items th { position: static; }
  table.items tr { break-inside: avoid; }
  .piece:focus { outline: none; }
}
)css";

const std::string_view kRecordMapScript = R"js((function () {
  'use strict';
  var MAX_PIECES = 20000;     // boxes of one map, its expanded tables included
  var STEP_PIECES = 4000;     // boxes added by one expansion of a table
  var EAGER_ITEMS = 5000;     // a page with more items draws each map as it comes into view
  var MARKED_MAPS = 200;      // a search marks the maps of its first hits
  var per = 0;                // bytes per line; 0: chosen for each record
  var records = [];

  function num(v) { var x = Number(v); return isFinite(x) ? x : 0; }
  function fmt(x) { return x.toLocaleString('en-US'); }
  function hex(x) { return x.toString(16).toUpperCase(); }
  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function pct(x) { return (Math.round(x * 1e6) / 1e4) + '%'; }
  function kindClass(kind) { return /^[a-z0-9-]+$/.test(kind || '') ? kind : 'other'; }

  function readRecord(sec) {
    var items = [];
    var trs = sec.querySelectorAll('tbody tr[data-item]');
    for (var k = 0; k < trs.length; k++) {
      var d = trs[k].dataset;
      items.push({ i: k, path: d.path || '', name: d.name || '', level: d.level || '',
        start: num(d.start), size: num(d.size), occurs: num(d.occurs), slack: num(d.slack),
        kind: d.kind || '', parent: num(d.parent), row: num(d.row), band: num(d.band),
        group: d.group === '1', usage: d.usage || '', picture: d.picture || '',
        redefines: d.redefines || '', depending: d.depending || '', source: d.source || '',
        tr: trs[k], children: [], count: 1 });
    }
    items.forEach(function (it) {
      if (it.parent >= 0 && it.parent < it.i) items[it.parent].children.push(it);
    });
    for (var j = items.length - 1; j >= 0; j--) {
      var p = items[j].parent;
      if (p >= 0 && p < j) items[p].count += items[j].count;
    }
    var rows = [];
    items.forEach(function (it) {
      var r = rows[it.row] || (rows[it.row] = { root: it, bands: 0 });
      if (it.group) r.bands = Math.max(r.bands, it.band + 1);
    });
    return { sec: sec, id: sec.id, name: sec.dataset.name || '', size: num(sec.dataset.size),
      items: items, rows: rows, map: sec.querySelector('.map'), shown: {} };
  }

  function details(it, start, occ) {
    var total = it.occurs > 0 ? it.size * it.occurs : it.size;
    var lines = [it.path + (occ && occ.length ? ' (' + occ.join(', ') + ')' : '')];
    lines.push('level ' + it.level + ', ' + it.kind + (it.usage ? ', ' + it.usage : '') +
      (it.picture ? ', PIC ' + it.picture : ''));
    lines.push('start ' + fmt(start) + (it.size > 0 ? ', end ' + fmt(start + it.size - 1) : '') +
      ', size ' + fmt(it.size) + ', offset ' + fmt(start - 1) + " (X'" + hex(start - 1) + "')");
    if (it.occurs > 0) lines.push('occurs ' + fmt(it.occurs) + ', total ' + fmt(total) +
      (it.depending ? ', depending on ' + it.depending : ''));
    if (it.redefines) lines.push('redefines ' + it.redefines);
    if (it.slack > 0) lines.push(it.slack + ' slack byte' + (it.slack > 1 ? 's' : '') + ' before it');
    if (it.source) lines.push('source ' + it.source);
    return lines.join('\n');
  }

  // Everything the map draws, in offsets counted from 0: brackets, boxes, slack bytes and
  // the boxes that stand for a table's further occurrences.
  function pieces(rec) {
    var out = [], left = MAX_PIECES, cut = false;
    function add(p) {
      if (left <= 0) { cut = true; return; }
      left--;
      p.n = out.length;
      out.push(p);
    }
    function walk(it, shift, occ) {
      if (cut) return;
      var s = it.start - 1 + shift, times = it.occurs > 0 ? it.occurs : 1;
      var shown = times > 1 ? Math.min(times, rec.shown[it.i] || 1) : 1;
      if (it.size <= 0) shown = times;
      if (it.slack > 0) add({ it: it, type: 'slack', s: s - it.slack, e: s, occ: occ });
      var k, o;
      if (it.group) {
        add({ it: it, type: 'bracket', s: s, e: s + it.size * times, occ: occ });
        for (k = 0; k < shown && (it.size > 0 || k === 0) && !cut; k++) {
          o = times > 1 ? occ.concat([k + 1]) : occ;
          for (var c = 0; c < it.children.length; c++) walk(it.children[c], shift + k * it.size, o);
        }
      } else if (it.size <= 0) {
        add({ it: it, type: 'empty', s: s, e: s, occ: occ });
      } else {
        for (k = 0; k < shown && !cut; k++)
          add({ it: it, type: 'box', s: s + k * it.size, e: s + (k + 1) * it.size,
            occ: times > 1 ? occ.concat([k + 1]) : occ });
      }
      if (shown < times) add({ it: it, type: 'repeat', s: s + shown * it.size,
        e: s + times * it.size, occ: occ, from: shown + 1, to: times });
    }
    rec.items.forEach(function (it) { if (it.parent < 0) walk(it, 0, []); });
    return { list: out, cut: cut };
  }

  function bytesPerLine(rec) {
    if (per > 0) return per;
    if (rec.size >= 64) return 64;
    return Math.max(8, Math.ceil(Math.max(rec.size, 1) / 8) * 8);
  }

  function ruler(L) {
    var r = el('div', 'ruler');
    r.appendChild(el('div', 'gutter', 'offset +'));
    var b = el('div', 'bytes');
    var step = L <= 16 ? 2 : L <= 64 ? 8 : L <= 128 ? 16 : 32;
    for (var x = 0; x < L; x += step) {
      var t = el('span', 'tick', '+' + x);
      t.style.left = pct(x / L);
      b.appendChild(t);
    }
    r.appendChild(b);
    return r;
  }

  function pieceElement(rec, p, from, L, bands) {
    var it = p.it, s = Math.max(p.s, from), e = p.e > p.s ? Math.min(p.e, from + L) : s;
    var d = el('div', 'piece ' + p.type + (p.type === 'bracket' ? '' : ' k-' + kindClass(it.kind)) +
      (p.s < from ? ' cl' : '') + (p.e > from + L ? ' cr' : ''));
    var first = p.s >= from;
    if (p.type === 'box' || p.type === 'bracket' || p.type === 'empty') {
      d.setAttribute('data-item', it.i);
      d.setAttribute('data-path', it.path);
      d.setAttribute('data-start', p.s + 1);
      d.setAttribute('data-size', it.size);
      if (p.occ.length) d.setAttribute('data-occ', p.occ.join(','));
    } else {
      d.setAttribute('data-for', it.i);
      d.setAttribute('data-path', it.path);
      d.setAttribute('data-start', p.s + 1);
      d.setAttribute('data-size', p.e - p.s);
    }
    d.setAttribute('data-row', it.row);
    if (!first) d.setAttribute('data-cont', '1');
    d.style.left = pct((s - from) / L);
    d.style.width = pct((e - s) / L);
    d.style.top = (p.type === 'bracket' ? it.band : bands) * 15 + 'px';
    var label, title;
    if (p.type === 'slack') {
      label = 'slack';
      title = (p.e - p.s) + ' slack byte' + (p.e - p.s > 1 ? 's' : '') + ' before ' + it.path +
        '\nstart ' + fmt(p.s + 1) + ', offset ' + fmt(p.s) + " (X'" + hex(p.s) + "')";
    } else if (p.type === 'repeat') {
      label = '\u00d7' + fmt(it.occurs) + ': ' + fmt(p.from) + '\u2013' + fmt(p.to);
      title = it.path + ': occurrences ' + fmt(p.from) + ' to ' + fmt(p.to) + ' of ' + fmt(it.occurs) +
        ', ' + fmt(it.size) + ' bytes each, from ' + fmt(p.s + 1) + '\nchoose to show them';
      d.setAttribute('role', 'button');
      d.setAttribute('aria-label', 'show occurrences ' + p.from + ' to ' + p.to + ' of ' + it.name);
    } else {
      label = it.name + (p.type === 'bracket' && it.occurs > 0 ? ' \u00d7' + fmt(it.occurs) : '');
      title = details(it, p.s + 1, p.occ);
    }
    d.title = title;
    if (first && p.type !== 'slack') d.tabIndex = 0;
    d.appendChild(el('span', 'label', label));
    return d;
  }

  function ensure(rec) { if (!rec.drawn) render(rec); }

  function render(rec) {
    rec.drawn = true;
    var L = bytesPerLine(rec);
    var got = pieces(rec), list = got.list;
    var extent = Math.max(rec.size, 1);
    list.forEach(function (p) { if (p.e > extent) extent = p.e; });
    var last = Math.ceil(extent / L) - 1;
    var marks = [0, last];
    list.forEach(function (p) {
      marks.push(Math.floor(p.s / L));
      if (p.e > p.s) marks.push(Math.floor((p.e - 1) / L));
    });
    marks.sort(function (a, b) { return a - b; });
    var lines = [];
    marks.forEach(function (l) {
      var prev = lines.length ? lines[lines.length - 1] : -1;
      if (l <= prev) return;
      if (prev >= 0 && l - prev <= 3) for (var x = prev + 1; x < l; x++) lines.push(x);
      lines.push(l);
    });
    list.sort(function (a, b) { return a.s - b.s || a.n - b.n; });
    var frag = document.createDocumentFragment();
    rec.map.style.setProperty('--per', L);
    frag.appendChild(ruler(L));
    var active = [], next = 0, prev = -1;
    lines.forEach(function (l) {
      var from = l * L, to = from + L;
      if (prev >= 0 && l > prev + 1) frag.appendChild(gapLine(prev + 1, l - 1, L, active));
      while (next < list.length && list[next].s < to) active.push(list[next++]);
      active = active.filter(function (p) { return p.e > p.s ? p.e > from : p.s >= from; });
      var here = active.filter(function (p) { return p.e > p.s || p.s < to; });
      frag.appendChild(lineElement(rec, l, L, here));
      prev = l;
    });
    if (got.cut) frag.appendChild(el('p', 'gap', 'The map stops here: it would need more than ' +
      fmt(MAX_PIECES) + ' boxes. The table below lists every item.'));
    rec.map.textContent = '';
    rec.map.appendChild(frag);
    fitLabels(rec.map);
  }

  function gapLine(a, b, L, active) {
    var names = [];
    active.forEach(function (p) {
      if (p.type !== 'bracket' && p.e > (b + 1) * L && names.indexOf(p.it.name) < 0) names.push(p.it.name);
    });
    var g = el('div', 'gap');
    g.appendChild(el('div', 'gutter', '\u22ee'));
    g.appendChild(el('div', 'bytes', fmt(b - a + 1) + ' lines: bytes ' + fmt(a * L + 1) + ' to ' +
      fmt((b + 1) * L) + (names.length ? ', inside ' + names.join(', ') : '')));
    return g;
  }

  function lineElement(rec, l, L, here) {
    var from = l * L;
    var div = el('div', 'line');
    div.setAttribute('data-line', l);
    var byRow = {}, rows = [];
    here.forEach(function (p) {
      var r = p.it.row;
      if (!byRow[r]) { byRow[r] = []; rows.push(r); }
      byRow[r].push(p);
    });
    rows.sort(function (a, b) { return a - b; });
    rows.forEach(function (r, k) {
      var info = rec.rows[r] || { bands: 0, root: null };
      var lane = el('div', 'lane');
      lane.setAttribute('data-row', r);
      var gut = el('div', 'gutter');
      if (k === 0) {
        gut.appendChild(el('b', '', fmt(from + 1)));
        gut.appendChild(document.createTextNode(' +' + fmt(from) + " X'" + hex(from) + "'"));
      } else if (info.root) {
        gut.className = 'gutter alt';
        var root = info.root;
        gut.textContent = root.name;
        gut.title = root.redefines ? root.name + ' redefines ' + root.redefines :
          root.level === '66' ? root.name + ' renames bytes of the record' :
          root.name + ': drawn in a row of its own, as its bytes overlap another item';
      }
      var bytes = el('div', 'bytes');
      bytes.style.height = (info.bands * 15 + 28) + 'px';
      byRow[r].forEach(function (p) { bytes.appendChild(pieceElement(rec, p, from, L, info.bands)); });
      lane.appendChild(gut);
      lane.appendChild(bytes);
      div.appendChild(lane);
    });
    return div;
  }

  // A name that does not fit its box is cut with an ellipsis, or left out when the box is too
  // narrow to show even a few letters of it (the details say it).
  function fitLabels(root) {
    var pieces = root.querySelectorAll('.piece'), tight = [];
    for (var k = 0; k < pieces.length; k++) {
      var p = pieces[k];
      if (p.scrollWidth > p.clientWidth && p.clientWidth < 30) tight.push(p);
    }
    tight.forEach(function (p) { p.classList.add('tight'); });
  }

  function recordOf(node) {
    var sec = node.closest ? node.closest('section.record') : null;
    for (var k = 0; k < records.length; k++) if (records[k].sec === sec) return records[k];
    return null;
  }

  function expand(rec, piece) {
    var it = rec.items[num(piece.getAttribute('data-for'))];
    if (!it) return;
    var step = Math.max(1, Math.floor(STEP_PIECES / it.count));
    rec.shown[it.i] = Math.min(it.occurs, (rec.shown[it.i] || 1) + step);
    render(rec);
    var again = rec.map.querySelector('.piece.repeat[data-for="' + it.i + '"]:not([data-cont])') ||
      rec.map.querySelector('[data-item="' + it.i + '"]');
    if (again) again.focus();
  }

  // The items of a record that hold offset `off`, outermost first, each with its
  // occurrence numbers; slack bytes too.
  function locate(rec, off) {
    var hits = [];
    function walk(it, q, occ) {
      var s = it.start - 1, times = it.occurs > 0 ? it.occurs : 1;
      if (it.slack > 0 && q >= s - it.slack && q < s) hits.push({ it: it, slack: true, occ: occ, at: q });
      if (it.size <= 0 || q < s || q >= s + it.size * times) return;
      var k = times > 1 ? Math.floor((q - s) / it.size) : 0;
      var o = times > 1 ? occ.concat([k + 1]) : occ;
      hits.push({ it: it, occ: o, within: q - s - k * it.size });
      for (var c = 0; c < it.children.length; c++) walk(it.children[c], q - k * it.size, o);
    }
    rec.items.forEach(function (it) { if (it.parent < 0) walk(it, off, []); });
    return hits;
  }

  function parseQuery(text) {
    var t = text.trim().replace(/^what\s+is\s+/i, '').replace(/\?+$/, '').trim(), m;
    if (!t) return null;
    if ((m = /^(?:0x|x')([0-9a-f]+)'?$/i.exec(t))) return { offset: parseInt(m[1], 16) };
    if ((m = /^(?:offset|off|\+)\s*([0-9][0-9,_ ]*)$/i.exec(t))) return { offset: Number(m[1].replace(/[,_ ]/g, '')) };
    if ((m = /^(?:(?:at\s+)?(?:byte|position|pos)\s*|at\s+)?([0-9][0-9,_ ]*)$/i.exec(t)))
      return { offset: Number(m[1].replace(/[,_ ]/g, '')) - 1 };
    return { name: t.toUpperCase() };
  }

  function clearFound() {
    var old = document.querySelectorAll('.found');
    for (var k = 0; k < old.length; k++) { old[k].classList.remove('found'); old[k].removeAttribute('data-found'); }
  }
  function mark(e) { e.classList.add('found'); e.setAttribute('data-found', '1'); }

  // Marks an item's table row and, for an elementary item, its boxes: those of the occurrence
  // `occ` when drawn, else those of the first occurrence and the box of further occurrences
  // that holds offset `off`.
  function markItem(rec, it, occ, off, inMap) {
    it.tr.classList.add('found');
    it.tr.setAttribute('data-found', '1');
    if (it.group || inMap === false) return;
    ensure(rec);
    var exact = [], firsts = [], all = rec.map.querySelectorAll('[data-item="' + it.i + '"]');
    var key = occ.join(',');
    for (var k = 0; k < all.length; k++) {
      var o = all[k].getAttribute('data-occ') || '';
      if (o === key) exact.push(all[k]);
      else if (/^(1,)*1$/.test(o) || o === '') firsts.push(all[k]);
    }
    (exact.length ? exact : firsts).forEach(mark);
    if (!exact.length && off !== undefined) {
      var reps = rec.map.querySelectorAll('.piece.repeat, .piece.slack');
      for (var j = 0; j < reps.length; j++) {
        var s = num(reps[j].getAttribute('data-start')) - 1;
        if (off >= s && off < s + num(reps[j].getAttribute('data-size'))) mark(reps[j]);
      }
    }
  }

  function markSlack(rec, it, off) {
    ensure(rec);
    var all = rec.map.querySelectorAll('.piece.slack[data-for="' + it.i + '"]');
    for (var k = 0; k < all.length; k++) {
      var s = num(all[k].getAttribute('data-start')) - 1;
      if (off >= s && off < s + num(all[k].getAttribute('data-size'))) mark(all[k]);
    }
  }

  function hitItem(list, rec, it, text, occ) {
    if (list.childNodes.length >= MARKED_MAPS) return;
    var li = el('li', '', text);
    li.setAttribute('data-record', rec.id);
    li.setAttribute('data-path', it.path);
    li.setAttribute('data-start', it.start);
    li.setAttribute('data-size', it.size);
    if (occ && occ.length) li.setAttribute('data-occ', occ.join(','));
    li.tabIndex = 0;
    li.addEventListener('click', function () { show(rec, it); });
    li.addEventListener('keydown', function (ev) { if (ev.key === 'Enter') show(rec, it); });
    list.appendChild(li);
  }

  function show(rec, it) {
    ensure(rec);
    var target = rec.map.querySelector('.found[data-item="' + it.i + '"]') ||
      rec.map.querySelector('[data-item="' + it.i + '"]') || it.tr;
    target.scrollIntoView({ block: 'center' });
    if (target.focus) target.focus();
  }

  function search(text) {
    var result = document.getElementById('result');
    clearFound();
    result.textContent = '';
    result.removeAttribute('data-query');
    var q = parseQuery(text || '');
    if (!q) return;
    result.setAttribute('data-query', text);
    var list = el('ul'), count = 0, head;
    if (q.offset !== undefined) {
      var off = q.offset;
      if (!(off >= 0)) {
        result.appendChild(el('p', '', 'Bytes are counted from 1, offsets from 0.'));
        return;
      }
      head = 'Byte ' + fmt(off + 1) + " (offset " + fmt(off) + ", X'" + hex(off) + "')";
      records.forEach(function (rec) {
        var hits = locate(rec, off), inMap = count < MARKED_MAPS;
        hits.forEach(function (h) { if (h.it.group) markItem(rec, h.it, h.occ, off, false); });
        hits.forEach(function (h) {
          if (h.slack) {
            if (inMap) markSlack(rec, h.it, off);
            hitItem(list, rec, h.it, rec.name + ': slack byte before ' + h.it.path, h.occ);
            count++;
          } else if (!h.it.group) {
            markItem(rec, h.it, h.occ, off, inMap);
            hitItem(list, rec, h.it, rec.name + ': ' + h.it.path +
              (h.occ.length ? ' (' + h.occ.join(', ') + ')' : '') + ', byte ' + fmt(h.within + 1) +
              ' of ' + fmt(h.it.size) + (h.it.row > 0 ? ' (in an alternative row)' : ''), h.occ);
            count++;
          }
        });
      });
      result.appendChild(el('p', '', head + ': ' + (count ? fmt(count) + ' item' + (count > 1 ? 's' : '') :
        'in no item of any record')));
    } else {
      records.forEach(function (rec) {
        rec.items.forEach(function (it) {
          if (it.name.toUpperCase().indexOf(q.name) < 0) return;
          markItem(rec, it, [], undefined, count < MARKED_MAPS);
          hitItem(list, rec, it, rec.name + ': ' + it.path + ', start ' + fmt(it.start) +
            ', size ' + fmt(it.size) + (it.occurs > 0 ? ', occurs ' + fmt(it.occurs) : ''));
          count++;
        });
      });
      result.appendChild(el('p', '', 'Names with \u201c' + q.name + '\u201d: ' +
        (count ? fmt(count) : 'none')));
    }
    result.setAttribute('data-hits', count);
    if (count > MARKED_MAPS) result.appendChild(el('p', '', 'The first ' + MARKED_MAPS + ' are listed and marked in the maps; every one is marked in the tables.'));
    if (count) result.appendChild(list);
    var first = document.querySelector('.map .found');
    if (first) first.scrollIntoView({ block: 'center' });
  }

  function fromFragment() {
    var h = location.hash;
    if (h.indexOf('#find=') !== 0) return false;
    var text;
    try { text = decodeURIComponent(h.slice(6).replace(/\+/g, ' ')); } catch (e) { text = h.slice(6); }
    document.getElementById('q').value = text;
    search(text);
    return true;
  }

  function start() {
    var secs = document.querySelectorAll('section.record');
    var nav = document.getElementById('records');
    for (var k = 0; k < secs.length; k++) {
      var rec = readRecord(secs[k]);
      records.push(rec);
      var a = el('a', '', rec.name);
      a.href = '#' + rec.id;
      nav.appendChild(a);
    }
    var total = 0;
    records.forEach(function (rec) { total += rec.items.length; });
    if (total <= EAGER_ITEMS || typeof IntersectionObserver !== 'function') {
      records.forEach(render);
    } else {
      var seen = new IntersectionObserver(function (entries) {
        entries.forEach(function (e) {
          if (!e.isIntersecting) return;
          seen.unobserve(e.target);
          var rec = recordOf(e.target);
          if (rec) ensure(rec);
        });
      }, { rootMargin: '1500px 0px' });
      records.forEach(function (rec) { seen.observe(rec.map); });
    }
    window.addEventListener('beforeprint', function () { records.forEach(ensure); });

    var form = document.getElementById('find'), q = document.getElementById('q');
    form.addEventListener('submit', function (ev) {
      ev.preventDefault();
      search(q.value);
      try { history.replaceState(null, '', '#find=' + encodeURIComponent(q.value)); } catch (e) { /* a file: page may refuse */ }
    });
    q.addEventListener('keydown', function (ev) {
      if (ev.key === 'Escape') { q.value = ''; search(''); }
    });
    document.getElementById('per').addEventListener('change', function (ev) {
      per = num(ev.target.value);
      records.forEach(function (rec) { if (rec.drawn) render(rec); });
      if (q.value) search(q.value);
    });
    document.addEventListener('keydown', function (ev) {
      var t = ev.target;
      if (ev.key === '/' && !(t && (t.tagName === 'INPUT' || t.tagName === 'SELECT' || t.tagName === 'TEXTAREA'))) {
        ev.preventDefault();
        q.focus();
        q.select();
        return;
      }
      if ((ev.key === 'Enter' || ev.key === ' ') && t && t.classList && t.classList.contains('piece')) {
        var rec = recordOf(t);
        if (!rec) return;
        ev.preventDefault();
        if (t.classList.contains('repeat')) { expand(rec, t); return; }
        var it = rec.items[num(t.getAttribute('data-item'))];
        if (it) { select(it); it.tr.scrollIntoView({ block: 'center' }); }
      }
    });
    document.addEventListener('click', function (ev) {
      var t = ev.target.closest ? ev.target.closest('.piece, tbody tr[data-item]') : null;
      if (!t) return;
      var rec = recordOf(t);
      if (!rec) return;
      if (t.classList.contains('repeat')) { expand(rec, t); return; }
      var it = rec.items[num(t.getAttribute('data-item'))];
      if (!it) return;
      select(it);
      if (t.tagName === 'TR') show(rec, it);
    });
    var panel = document.getElementById('details');
    function describe(ev) {
      var t = ev.target.closest ? ev.target.closest('.piece') : null;
      if (t) panel.textContent = t.title;
    }
    document.addEventListener('mouseover', describe);
    document.addEventListener('focusin', describe);
    window.addEventListener('hashchange', fromFragment);
    fromFragment();
  }

  var current = null;
  function select(it) {
    if (current) current.classList.remove('current');
    current = it.tr;
    current.classList.add('current');
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
)js";

}  // namespace qm::layout
