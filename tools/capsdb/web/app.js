// The print dialog of "capsdb serve": every control reads the state the library answers and
// every change goes to the library as a validated set; nothing is decided here. After a change
// the server lists only the items that differ, and only their rows are drawn again, so that a
// model of thousands of items answers as quickly as a small one.
"use strict";

const token = document.querySelector('meta[name="capsdb-token"]').content;
const categories = ["features", "options", "attributes"];
let state = null;  // every item as the server last answered it
let byName = new Map();  // item name -> its entry in state
const rows = new Map();  // item name -> its row in the page
let shownChanges = new Set();  // the items marked as changed by the last change

async function call(path, body) {
  const init = { headers: { "X-Capsdb-Token": token } };
  if (body !== undefined) {
    init.method = "POST";
    init.headers["Content-Type"] = "application/json";
    init.body = JSON.stringify(body);
  }
  const response = await fetch(path, init);
  const answer = await response.json();
  if (!response.ok) throw new Error(answer.error || response.statusText);
  return answer;
}

function element(tag, attributes, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes || {})) {
    if (key === "class") node.className = value;
    else if (key.startsWith("on")) node.addEventListener(key.slice(2), value);
    else if (value !== false && value !== undefined && value !== null) node.setAttribute(key, value);
  }
  for (const child of children) {
    if (child === null || child === undefined) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

// "because a == b and c != d", from the active reasons of a record.
function because(reasons) {
  const active = (reasons || []).filter((reason) => reason.active);
  if (active.length === 0) return "";
  const texts = active
    .map((reason) =>
      reason.conditions.length === 0
        ? "because of a constraint"
        : "because " +
          reason.conditions
            .map((c) => `${c.name} ${c.operator} ${c.value === "" ? '""' : c.value}`)
            .join(" and "));
  return [...new Set(texts)].join("; ");
}

function optionReason(option) {
  if (option.lockedOut) return "locked out by the customisation";
  if (option.disabled) return because(option.reasons) || "disabled";
  return "";
}

function allItems(s) {
  return [...s.features, ...s.options, ...s.attributes];
}

function itemMap(s) {
  const map = new Map();
  if (s) for (const item of allItems(s)) map.set(item.name, item);
  return map;
}

// Takes an answer into the state. A partial answer replaces the items it lists and keeps the
// others; the answer's other members replace the state's. Answers the items as they were before,
// by name: the replaced ones, or every one when the answer replaced the state whole.
function merge(answer) {
  const before = byName;
  if (!answer.partial || !state) {
    state = answer;
    byName = itemMap(state);
    return { before, whole: true };
  }
  const replaced = new Map();
  const kept = {};
  for (const category of categories) {
    const list = state[category];
    for (const item of answer[category]) {
      const at = list.indexOf(byName.get(item.name));
      if (at < 0) continue;
      replaced.set(item.name, list[at]);
      list[at] = item;
      byName.set(item.name, item);
    }
    kept[category] = list;
  }
  state = Object.assign({}, answer, kept);
  return { before: replaced, whole: false };
}

// Runs a change and shows what it caused.
async function change(path, body) {
  try {
    const answer = await call(path, body);
    const { before, whole } = merge(answer);
    if (whole) render(before);
    else renderChanged(before, body && body.name);
  } catch (failure) {
    showFailure(failure.message);
  }
}

function setValue(item, value) {
  return change("/api/set", { name: item.name, value: String(value), mode: 0 });
}

function pickOne(item, disabledItem) {
  const reasonFor = (option) => optionReason(option);
  if (item.options.length <= 4) {
    const group = element("div", { class: "radios", role: "radiogroup" });
    for (const option of item.options) {
      const reason = reasonFor(option);
      const input = element("input", {
        type: "radio",
        name: "item-" + item.name,
        value: option.name,
        "data-option": option.name,
        checked: option.name === item.value ? "" : false,
        disabled: reason || disabledItem ? "" : false,
        title: reason || false,
        onchange: () => setValue(item, option.name),
      });
      group.append(
        element(
          "label",
          { class: "radio" + (reason ? " disabled" : ""), title: reason || false },
          input,
          element("span", { class: option.lockedOut ? "lock" : "" }, option.displayName || option.name)
        )
      );
    }
    return group;
  }
  const select = element("select", {
    "data-item-control": item.name,
    disabled: disabledItem ? "" : false,
    onchange: (event) => setValue(item, event.target.value),
  });
  for (const option of item.options) {
    const reason = reasonFor(option);
    select.append(
      element(
        "option",
        {
          value: option.name,
          "data-option": option.name,
          selected: option.name === item.value ? "" : false,
          disabled: reason ? "" : false,
          title: reason || false,
        },
        (option.lockedOut ? "\u{1F512} " : "") + (option.displayName || option.name)
      )
    );
  }
  // A current value the options do not list (a forced one) still shows.
  if (!item.options.some((option) => option.name === item.value)) {
    select.prepend(element("option", { value: item.value, selected: "" }, item.value));
  }
  return select;
}

function rangeLimits(range) {
  const step = range.step > 1 ? `, step ${range.step}` : "";
  return `${range.min}..${range.max}${step}`;
}

function rangeInput(item, disabledItem, message) {
  const range = item.range;
  return element("input", {
    type: "number",
    min: range.min,
    max: range.max,
    step: range.step > 0 ? range.step : 1,
    value: item.value,
    disabled: disabledItem ? "" : false,
    onchange: (event) => {
      const value = Number(event.target.value);
      const wrong =
        !Number.isInteger(value) || value < range.min || value > range.max
          ? `${event.target.value} is outside ${rangeLimits(range)}`
          : range.step > 1 && (value - range.min) % range.step !== 0
          ? `${value} is not on the steps of ${range.step} from ${range.min}`
          : "";
      message.textContent = wrong;
      if (!wrong) setValue(item, value);
    },
  });
}

function stringInput(item, disabledItem, message) {
  const limit = item.string;
  return element("input", {
    type: "text",
    value: item.value,
    maxlength: limit && limit.maxLength > 0 ? limit.maxLength : false,
    disabled: disabledItem ? "" : false,
    onchange: (event) => {
      const text = event.target.value;
      let wrong = "";
      if (limit && [...text].length < limit.minLength) wrong = `at least ${limit.minLength} characters`;
      if (limit && limit.maxLength > 0 && [...text].length > limit.maxLength) {
        wrong = `at most ${limit.maxLength} characters`;
      }
      if (limit && limit.required && text === "") wrong = "a value is required";
      message.textContent = wrong;
      if (!wrong) setValue(item, text);
    },
  });
}

// A table value "a:b;c:d;" as rows of cells; the column names are items whose options are the
// choices of a cell.
function tableEditor(item, disabledItem, message) {
  const columns = item.table.text.split(";")[0].split(":").filter((name) => name !== "");
  const rows = item.value
    .split(";")
    .filter((row) => row !== "")
    .map((row) => row.split(":"));
  const items = byName;
  const wrap = element("div");
  const table = element("table", { class: "rows" });
  table.append(element("tr", {}, ...columns.map((name) => element("th", {}, name)), element("th")));
  const send = () => {
    if (rows.length < item.table.min || rows.length > item.table.max) {
      message.textContent = `${rows.length} rows; the table takes ${item.table.min}..${item.table.max}`;
      return;
    }
    message.textContent = "";
    setValue(item, rows.map((cells) => cells.join(":") + ";").join(""));
  };
  rows.forEach((cells, index) => {
    const tr = element("tr");
    columns.forEach((column, at) => {
      const source = items.get(column);
      let cell;
      if (source && source.options) {
        cell = element("select", { disabled: disabledItem ? "" : false });
        const names = source.options.map((option) => option.name);
        if (!names.includes(cells[at])) names.unshift(cells[at] || "");
        for (const name of names) {
          cell.append(element("option", { value: name, selected: name === cells[at] ? "" : false }, name));
        }
      } else {
        cell = element("input", { type: "text", value: cells[at] || "", disabled: disabledItem ? "" : false });
      }
      cell.addEventListener("change", (event) => {
        cells[at] = event.target.value;
        send();
      });
      tr.append(element("td", {}, cell));
    });
    tr.append(
      element(
        "td",
        {},
        element("button", {
          type: "button",
          class: "reset",
          title: "remove this row",
          disabled: disabledItem ? "" : false,
          onclick: () => {
            rows.splice(index, 1);
            send();
          },
        }, "\u2212")
      )
    );
    table.append(tr);
  });
  wrap.append(table);
  wrap.append(
    element("button", {
      type: "button",
      disabled: disabledItem || rows.length >= item.table.max ? "" : false,
      onclick: () => {
        rows.push(columns.map((column) => {
          const source = items.get(column);
          return source ? source.value : "";
        }));
        send();
      },
    }, "Add row")
  );
  return wrap;
}

function itemRow(item, changedNames) {
  const message = element("div", { class: "message" });
  const constrainedBy = item.constrained ? because(item.reasons) : "";
  const fixed = item.constrained && item.type !== "pickone";
  let control;
  if (item.type === "pickone" && item.options) control = pickOne(item, item.locked);
  else if (item.range) control = rangeInput(item, fixed || item.locked, message);
  else if (item.table) control = tableEditor(item, fixed || item.locked, message);
  else if (item.string || item.type === "string") control = stringInput(item, fixed || item.locked, message);
  else control = element("code", {}, JSON.stringify(item.value));

  const marks = [];
  if (item.hidden) marks.push("hidden");
  if (item.constrained) marks.push("constrained");
  if (item.locked) marks.push("locked");
  const details = element("div", { class: "details" });
  if (constrainedBy) details.append(element("span", { class: "option-reason" }, `constrained ${constrainedBy}`));
  for (const option of item.options || []) {
    const reason = optionReason(option);
    if (reason) {
      details.append(
        element("span", { class: "option-reason", "data-reason-for": option.name }, `${option.name}: ${reason}`)
      );
    }
  }
  let limits = null;
  if (item.range) limits = `range ${rangeLimits(item.range)}`;
  if (item.string) {
    limits = `length ${item.string.minLength}..${item.string.maxLength}` +
      (item.string.chartype && item.string.chartype !== "nocheck" ? `, ${item.string.chartype}` : "") +
      (item.string.required ? ", required" : "");
  }
  if (item.table) limits = `${item.table.min}..${item.table.max} rows`;
  return element(
    "div",
    {
      class: "item" + (item.hidden ? " hidden-item" : "") + (changedNames.has(item.name) ? " changed" : ""),
      "data-item": item.name,
    },
    element(
      "div",
      { class: "name" + (item.locked ? " lock" : "") },
      item.name,
      marks.length ? element("div", { class: "marks" }, marks.join(", ")) : null
    ),
    element("div", { class: "control" }, control),
    element("button", {
      type: "button",
      class: "reset",
      title: `reset ${item.name} to its default (${item.default})`,
      onclick: () => change("/api/reset", { name: item.name }),
    }, "\u21BA"),
    details.childNodes.length ? details : null,
    limits ? element("div", { class: "limits" }, limits) : null,
    message
  );
}

// Every item has its row; hidden items are shown or not by the page's "show hidden" class, so
// that an item hidden by a change needs no other row drawn. The rows go in blocks that the
// browser lays out only when they come into view: a change in a model of thousands of items
// costs the browser the rows in view, not all of them.
const rowsPerBlock = 40;
function renderPanel(id, items, changedNames) {
  const container = document.querySelector(`#${id} .items`);
  const blocks = [];
  items.forEach((item, index) => {
    if (index % rowsPerBlock === 0) blocks.push(element("div", { class: "block" }));
    const row = itemRow(item, changedNames);
    rows.set(item.name, row);
    blocks[blocks.length - 1].append(row);
  });
  container.replaceChildren(...blocks, element("p", { class: "hint none-shown" }, "none shown"));
}

// The count of each panel's items that are shown, in its heading; "none shown" when there are
// none.
function renderCounts() {
  const showHidden = document.body.classList.contains("show-hidden");
  for (const category of categories) {
    const shown = state[category].filter((item) => showHidden || !item.hidden).length;
    const panel = document.getElementById(category);
    panel.querySelector(".count").textContent = `(${shown})`;
    panel.querySelector(".none-shown").hidden = shown > 0;
  }
}

// After a partial answer: the rows of the items it replaced and of the item the change named
// (a refused set leaves a control the user moved), and the marks of the last change.
function renderChanged(before, edited) {
  const changedNames = new Set((state.changes || []).map((c) => c.name));
  const redraw = new Set(before.keys());
  if (edited && byName.has(edited)) redraw.add(edited);
  for (const name of redraw) {
    const old = rows.get(name);
    if (!old) continue;
    const row = itemRow(byName.get(name), changedNames);
    old.replaceWith(row);
    rows.set(name, row);
  }
  for (const name of shownChanges) {
    if (!changedNames.has(name) && rows.has(name)) rows.get(name).classList.remove("changed");
  }
  shownChanges = changedNames;
  applyFilter(redraw);
  renderCounts();
  renderChanges(before);
  renderGraph(before);
}

// Rows whose name does not hold the filter's text are left out of view.
function applyFilter(names) {
  const text = document.getElementById("filter").value.trim().toLowerCase();
  for (const name of names || rows.keys()) {
    const row = rows.get(name);
    if (row) row.classList.toggle("filtered-out", text !== "" && !name.toLowerCase().includes(text));
  }
}

// "value a \u2192 b, now hidden", as the tool's changes section says it.
function describeChange(c) {
  const shown = (value) => (value === "" ? '""' : value);
  const parts = [];
  if (c.before.value !== c.after.value) {
    parts.push(`value ${shown(c.before.value)} \u2192 ${shown(c.after.value)}`);
  }
  if (c.before.hidden !== c.after.hidden) parts.push(c.after.hidden ? "now hidden" : "now shown");
  if (c.before.constrained !== c.after.constrained) {
    parts.push(c.after.constrained ? "now constrained" : "no longer constrained");
  }
  if (parts.length === 0) parts.push("display names changed");
  return parts.join(", ");
}

// What the last change caused: its outcome, the items the library changed, and the options
// that became disabled or enabled.
function renderChanges(before) {
  const body = document.querySelector("#changes .body");
  body.replaceChildren();
  if (!state.edits || (state.edits.length === 0 && state.updateResult === undefined)) return;
  for (const edit of state.edits) {
    if (edit.action === "set") {
      const accepted = edit.accepted;
      body.append(
        element(
          "p",
          { class: "outcome " + (accepted ? "accepted" : "refused") },
          `set ${edit.name}=${edit.value}: ${accepted ? "accepted" : "refused"}`,
          accepted ? null : element("div", { class: "reason" }, edit.reason)
        )
      );
    } else {
      const what = edit.action === "reset" ? `reset ${edit.name}` :
        edit.action === "resetMany" ? "reset all" : "applied " + edit.value;
      body.append(element("p", { class: "outcome accepted" }, what));
    }
  }
  if (state.updateResult !== undefined) {
    body.append(element("p", { class: "outcome" }, `update: result ${state.updateResult} (${state.updateMeaning})`));
  }
  const list = element("ul");
  for (const c of state.changes || []) {
    list.append(element("li", { "data-change": c.name }, `${c.name}: ${describeChange(c)}`));
  }
  for (const [name, old] of before) {
    const item = byName.get(name);
    if (!item || !old.options || !item.options) continue;
    for (const option of item.options) {
      const was = old.options.find((o) => o.name === option.name);
      if (!was) continue;
      const now = Boolean(option.disabled || option.lockedOut);
      if (now !== Boolean(was.disabled || was.lockedOut)) {
        list.append(
          element("li", { "data-change": item.name },
            `${item.name}: ${option.name} ${now ? "disabled " + optionReason(option) : "enabled again"}`)
        );
      }
    }
  }
  if (list.childNodes.length === 0) list.append(element("li", {}, "nothing else changed"));
  body.append(list);
}

// The constraint edges of one item: from the item a condition names to the item (and option)
// it constrains, with whether the constraint is active now.
function constraintEdges(item) {
  const edges = [];
  const add = (reasons, option) => {
    for (const reason of reasons || []) {
      for (const c of reason.conditions) {
        edges.push({ from: c.name, to: item.name, option, active: reason.active,
          text: `${c.name} ${c.operator} ${c.value === "" ? '""' : c.value}` });
      }
    }
  };
  add(item.reasons, null);
  for (const option of item.options || []) add(option.reasons, option.name);
  return edges;
}

const svgNamespace = "http://www.w3.org/2000/svg";
function svg(tag, attributes, text) {
  const node = document.createElementNS(svgNamespace, tag);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  if (text !== undefined) node.textContent = text;
  return node;
}

// The edges of every item, kept by item so that a partial answer recomputes only its items.
const edgesByItem = new Map();
let pickerNames = "";

// The chosen item in the middle, the items that constrain it on the left and those it
// constrains on the right; at most 30 a side, the rest counted. `before` names the items whose
// edges changed (all of them when it is left out).
function renderGraph(before) {
  const picker = document.getElementById("graph-item");
  if (!before) edgesByItem.clear();
  for (const item of allItems(state)) {
    if (!before || before.has(item.name) || !edgesByItem.has(item.name)) {
      edgesByItem.set(item.name, constraintEdges(item));
    }
  }
  const edges = [].concat(...edgesByItem.values());
  const linked = new Set();
  for (const e of edges) {
    linked.add(e.from);
    linked.add(e.to);
  }
  const involved = allItems(state).map((item) => item.name).filter((name) => linked.has(name));
  const joined = involved.join("\n");
  if (joined !== pickerNames || !involved.includes(picker.value)) {
    const chosen = picker.value;
    picker.replaceChildren(...involved.map((name) => element("option", { value: name }, name)));
    if (involved.includes(chosen)) picker.value = chosen;
    pickerNames = joined;
  }
  const picture = document.querySelector("#graph .picture");
  picture.replaceChildren();
  const centre = picker.value;
  if (!centre) {
    picture.append(element("p", { class: "hint" }, "no constraints in this model"));
    return;
  }
  const group = (list) => {
    const byName = new Map();
    for (const e of list) {
      const key = list === incoming ? e.from : e.to;
      if (!byName.has(key)) byName.set(key, []);
      byName.get(key).push(e);
    }
    return [...byName.entries()];
  };
  const incoming = edges.filter((e) => e.to === centre && e.from !== centre);
  const outgoing = edges.filter((e) => e.from === centre && e.to !== centre);
  const left = group(incoming).slice(0, 30);
  const right = group(outgoing).slice(0, 30);
  const rows = Math.max(left.length, right.length, 1);
  const height = rows * 34 + 20;
  const width = 520;
  const box = 140;
  const picture_ = svg("svg", { viewBox: `0 0 ${width} ${height}`, role: "img" });
  const centreY = height / 2;
  const node = (x, y, name, title, cls) => {
    const g = svg("g", { class: cls });
    g.append(svg("title", {}, title));
    g.append(svg("rect", { x, y: y - 12, width: box, height: 24, rx: 4 }));
    const label = name.length > 19 ? name.slice(0, 18) + "\u2026" : name;
    g.append(svg("text", { x: x + 8, y: y + 4 }, label));
    if (cls === "node") {
      g.addEventListener("click", () => {
        picker.value = name;
        renderGraph(new Map());
      });
    }
    return g;
  };
  const side = (list, x, toward) => {
    list.forEach(([name, group_], index) => {
      const y = 22 + index * 34 + ((rows - list.length) * 34) / 2;
      const active = group_.some((e) => e.active);
      const from = toward ? { x: x + box, y } : { x: (width + box) / 2, y: centreY };
      const to = toward ? { x: (width - box) / 2, y: centreY } : { x, y };
      const middle = (from.x + to.x) / 2;
      picture_.append(svg("path", {
        class: active ? "active" : "",
        d: `M${from.x},${from.y} C${middle},${from.y} ${middle},${to.y} ${to.x},${to.y}`,
      }));
      const title = group_.map((e) => `${e.text} \u2192 ${e.to}${e.option ? "=" + e.option : ""}` +
        (e.active ? " (active)" : "")).join("\n");
      picture_.append(node(x, y, name, title, "node"));
    });
  };
  side(left, 0, true);
  side(right, width - box, false);
  picture_.append(node((width - box) / 2, centreY, centre, centre, "centre"));
  picture.append(picture_);
  const more = (count, shown, what) =>
    count > shown ? element("p", { class: "hint" }, `${count - shown} more ${what} not drawn`) : null;
  const extraLeft = more(group(incoming).length, left.length, "constraining items");
  const extraRight = more(group(outgoing).length, right.length, "constrained items");
  if (extraLeft) picture.append(extraLeft);
  if (extraRight) picture.append(extraRight);
}

// Draws the whole page from the state; `before` holds the items before the answer, by name.
function render(before) {
  const changedNames = new Set((state.changes || []).map((c) => c.name));
  rows.clear();
  for (const category of categories) renderPanel(category, state[category], changedNames);
  shownChanges = changedNames;
  applyFilter();
  renderCounts();
  const rcf = document.getElementById("rcf");
  rcf.textContent = state.customisation
    ? `customisation in force: ${state.customisation.path}`
    : "no customisation document";
  rcf.className = "rcf" + (state.customisation ? " active" : "");
  document.getElementById("model").value = state.requestedModel;
  document.body.dataset.model = state.requestedModel;
  document.getElementById("warnings").textContent = state.warnings || "";
  renderChanges(before || new Map());
  renderGraph();
}

function showFailure(message) {
  const body = document.querySelector("#changes .body");
  body.replaceChildren(element("p", { class: "outcome refused" }, message));
}

async function start() {
  const models = await call("/api/models");
  const picker = document.getElementById("model");
  for (const model of models.models) picker.append(element("option", { value: model }, model));
  // An opened model's state comes whole, so it replaces the old model's.
  picker.addEventListener("change", () => change("/api/open", { model: picker.value }));
  document.getElementById("show-hidden").addEventListener("change", (event) => {
    document.body.classList.toggle("show-hidden", event.target.checked);
    renderCounts();
  });
  document.getElementById("filter").addEventListener("input", () => applyFilter());
  document.getElementById("graph-item").addEventListener("change", () => renderGraph(new Map()));
  document.getElementById("reset-all").addEventListener("click", () => change("/api/reset", { all: true }));
  document.getElementById("batch-apply").addEventListener("click", () =>
    change("/api/batch", { json: document.getElementById("batch-json").value }));
  document.getElementById("update-now").addEventListener("click", () =>
    change("/api/update", { printer: document.getElementById("printer").value }));
  merge(await call("/api/state"));
  render();
  document.body.dataset.ready = "yes";
}

start().catch((failure) => showFailure(failure.message));
