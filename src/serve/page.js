"use strict";
(function () {
  const $ = (id) => document.getElementById(id);
  const el = (tag, attrs, ...children) => {
    const node = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) {
      if (k === "text") node.textContent = v; else node.setAttribute(k, v);
    }
    for (const child of children) if (child != null) node.append(child);
    return node;
  };
  const isJson = (text) => text.trimStart().startsWith("{");
  const problemText = async (response) => {
    try {
      const problem = await response.json();
      return problem.detail || problem.title || ("HTTP " + response.status);
    } catch (e) { return "HTTP " + response.status; }
  };
  const showError = (box, text) => {
    box.replaceChildren(el("p", { class: "error", role: "alert", text: text }));
  };
  const focusResult = (heading) => { heading.setAttribute("tabindex", "-1"); heading.focus(); };
  let blobUrls = [];
  const keepUrl = (blob) => { const url = URL.createObjectURL(blob); blobUrls.push(url); return url; };

  // The rows of a document's table: every element with its path, as the
  // findings name them (XML "Payments/Payment[1]/Amount", JSON
  // "Payments[1].Amount"), its depth and its value (empty for records).
  const LIST_ITEMS = new Set(["Payment", "BankAccount", "TaxCategorySummary", "InvoiceLine"]);
  function xmlRows(root) {
    const rows = [];
    const walk = (node, path, depth) => {
      const counts = {};
      for (const child of node.children) {
        const name = child.localName;
        counts[name] = (counts[name] || 0) + 1;
        const step = LIST_ITEMS.has(name) ? name + "[" + counts[name] + "]" : name;
        const childPath = path ? path + "/" + step : step;
        const leaf = child.children.length === 0;
        rows.push({ path: childPath, name: step, depth: depth, value: leaf ? child.textContent : "",
                    line: child.lineNumber || 0 });
        if (!leaf) walk(child, childPath, depth + 1);
      }
    };
    walk(root, "", 0);
    return rows;
  }
  function jsonRows(object) {
    const rows = [];
    const walk = (value, path, depth) => {
      for (const [key, child] of Object.entries(value)) {
        const childPath = path ? path + "." + key : key;
        if (Array.isArray(child) && child.length && typeof child[0] === "object") {
          rows.push({ path: childPath, name: key, depth: depth, value: "" });
          child.forEach((item, i) => {
            const itemPath = childPath + "[" + (i + 1) + "]";
            rows.push({ path: itemPath, name: key + "[" + (i + 1) + "]", depth: depth + 1, value: "" });
            walk(item, itemPath, depth + 2);
          });
        } else if (child !== null && typeof child === "object" && !Array.isArray(child)) {
          rows.push({ path: childPath, name: key, depth: depth, value: "" });
          walk(child, childPath, depth + 1);
        } else {
          rows.push({ path: childPath, name: key, depth: depth,
                      value: Array.isArray(child) ? child.join(", ") : String(child) });
        }
      }
    };
    walk(object, "", 0);
    return rows;
  }
  function documentRows(text) {
    if (isJson(text)) {
      try { return jsonRows(JSON.parse(text)); } catch (e) { return null; }
    }
    const doc = new DOMParser().parseFromString(text, "application/xml");
    if (doc.getElementsByTagName("parsererror").length) return null;
    return xmlRows(doc.documentElement);
  }
  // The fields of a checked document, each with its findings.
  function fieldTable(rows, caption, findings) {
    const head = el("thead", null, el("tr", null, el("th", { scope: "col", text: "Field" }),
      el("th", { scope: "col", text: "Value" }), el("th", { scope: "col", text: "Finding" })));
    const body = el("tbody");
    for (const row of rows) {
      const name = el("th", { scope: "row", title: row.path });
      name.style.paddingLeft = (0.5 + row.depth * 1.1) + "rem";
      // The label in words, the element's name beneath it as the findings
      // and the document spell it.
      const item = /^(.*?)(?:\[(\d+)\])?$/.exec(row.name);
      const label = item[1] === "type" ? words(item[1]) : titleOf(item[1], Boolean(item[2]));
      name.append(label + (item[2] ? " " + item[2] : ""));
      if (label !== item[1]) {
        // Long names break between their words only.
        const element = el("span", { class: "element" });
        row.name.split(/(?=[A-Z][a-z])/).forEach((part, i) => { if (i) element.append(el("wbr")); element.append(part); });
        name.append(element);
      }
      const cell = el("td", { class: "findings" });
      for (const f of findings.get(row.path) || []) cell.append(findingNode(f));
      const tr = el("tr", { "data-path": row.path }, name, el("td", { text: row.value }), cell);
      if (cell.querySelector(".problem")) tr.className = "has-problem";
      else if (cell.childElementCount) tr.className = "has-warning";
      body.append(tr);
    }
    return el("div", { class: "table-wrap" }, el("table", null, el("caption", { class: "hint", text: caption }), head, body));
  }
  function findingNode(f) {
    const kind = f.severity === "problem" ? "Problem" : "Warning";
    return el("span", { class: "finding " + f.severity },
      el("strong", { text: kind + ": " }), document.createTextNode(f.message || f.subject));
  }

  // The form of each kind, made from the documents' JSON Schemas in the
  // API description (themselves made from the element tables the readers
  // walk): records as groups, lists with their items added and removed,
  // words as selects and check boxes, dates with a date picker. The form
  // and the JSON text are kept in step; the service checks as one types.
  const words = (name) => name.replace(/([a-z])([A-Z])/g, "$1 $2").replace(/([A-Z]+)([A-Z][a-z])/g, "$1 $2")
    .replace(/\bID\b/g, "ID").replace(/^(.)(.*)$/, (m, a, b) => a + b.toLowerCase()).replace(/\b(iban|bic|id|vat)\b/gi, (w) => w.toUpperCase());
  const fill = { schemas: null, examples: null, model: null, timer: 0, checkToken: 0 };
  // A member's name in people's words, and its short help tied to the group
  // it explains (both from the element reference, through the schemas).
  const labelOf = (schema, key) => (schema && schema.title) || words(key);
  // The label of an element by its name alone (docs/fields.md keys them
  // so); for an item of a list named as the list (JSON), its record's.
  function titleOf(name, item) {
    if (fill.schemas) {
      if (fill.schemas[name] && fill.schemas[name].title) return fill.schemas[name].title;
      for (const schema of Object.values(fill.schemas)) {
        const property = schema.properties && schema.properties[name];
        if (!property || !property.title) continue;
        const record = item && property.type === "array" ? refName(property.items) : null;
        return record ? fill.schemas[record].title : property.title;
      }
    }
    return words(name);
  }
  const wordOf = (schema, word) => (schema && schema["x-labels"] && schema["x-labels"][word]) || word;
  // The help of a member: people's words first, the reference's words on
  // its form after them in small print (the two as one text for screen
  // readers and client generators).
  function helpNode(schema, id) {
    const node = el("span", { class: "hint help", id: id });
    const text = (schema && schema.description) || "";
    const tail = schema && schema["x-reference"] ? " (" + schema["x-reference"] + ")" : "";
    if (tail && text.endsWith(tail)) node.append(text.slice(0, -tail.length), el("span", { class: "reference", text: tail }));
    else node.append(text);
    return node;
  }
  function helpFor(schema, group, path) {
    const id = fieldId(path) + "-help";
    group.setAttribute("aria-describedby", id);
    return helpNode(schema, id);
  }
  const refName = (schema) => schema && schema.$ref ? schema.$ref.split("/").pop() : null;
  const fieldId = (path) => ("f-" + path.replace(/[^A-Za-z0-9]+/g, "-")).replace(/-$/, "");
  const isDecimal = (schema) => Array.isArray(schema.type) && schema.type.includes("number");
  async function loadSchemas() {
    if (fill.schemas) return;
    const response = await fetch("/v1/openapi.json", { headers: { "Accept": "application/json" } });
    const description = await response.json();
    fill.schemas = description.components.schemas;
    fill.examples = description.components.examples || {};
  }
  function decimalValue(text) {
    const t = text.trim();
    if (!/^-?\d+(\.\d+)?$/.test(t)) return t;
    const canonical = t.replace(/^(-?)0+(?=\d)/, "$1").replace(/(\.\d*?)0+$/, "$1").replace(/\.$/, "");
    return String(Number(t)) === canonical ? Number(t) : t;  // a string keeps digits a number would lose
  }
  function prune(value) {
    if (Array.isArray(value)) {
      const items = value.map(prune).filter((v) => v !== undefined);
      return items.length || value.every((v) => typeof v === "string") ? (items.length ? items : undefined) : undefined;
    }
    if (value !== null && typeof value === "object") {
      const out = {};
      for (const [k, v] of Object.entries(value)) { const p = prune(v); if (p !== undefined) out[k] = p; }
      return Object.keys(out).length ? out : undefined;
    }
    return value === "" || value === null ? undefined : value;
  }
  function writeText() {
    const doc = prune(fill.model) || {};
    doc.type = fill.model.type;
    const ordered = Object.assign({ type: fill.model.type }, doc);
    $("encode-input").value = JSON.stringify(ordered, null, 2);
    scheduleCheck();
  }
  function inputFor(schema, key, path, holder) {
    const id = fieldId(path);
    const value = holder[key];
    let input;
    if (schema.enum) {
      input = el("select", { id: id });
      input.append(el("option", { value: "", text: "(none)" }));
      for (const w of schema.enum) input.append(el("option", { value: w, text: wordOf(schema, w) }));
      input.value = value == null ? "" : value;
    } else {
      input = el("input", { id: id, type: schema.format === "date" ? "date" : schema.type === "integer" ? "number" : "text" });
      if (isDecimal(schema)) input.setAttribute("inputmode", "decimal");
      if (schema.type === "integer") input.className = "wide";
      input.value = value == null ? "" : String(value);
    }
    input.setAttribute("data-path", path);
    input.setAttribute("aria-describedby", id + "-help " + id + "-note");
    input.addEventListener(schema.enum ? "change" : "input", () => {
      const v = input.value;
      holder[key] = v === "" ? undefined : isDecimal(schema) ? decimalValue(v) : schema.type === "integer" ? Number(v) : v;
      writeText();
    });
    return el("div", { class: "field" }, el("label", { for: id, text: labelOf(schema, key) }),
              helpNode(schema, id + "-help"), input,
              el("span", { class: "note", id: id + "-note", "data-note": path }));
  }
  function flagsFor(schema, key, path, holder) {
    const group = el("fieldset", { class: "flags-group", "data-path": path });
    group.append(el("legend", { text: labelOf(schema, key) }), helpFor(schema, group, path));
    const box = el("div", { class: "flags" });
    for (const w of schema.items.enum) {
      const id = fieldId(path + "-" + w);
      const check = el("input", { type: "checkbox", id: id, value: w });
      check.checked = Array.isArray(holder[key]) && holder[key].includes(w);
      check.addEventListener("change", () => {
        const set = new Set(holder[key] || []);
        if (check.checked) set.add(w); else set.delete(w);
        holder[key] = schema.items.enum.filter((x) => set.has(x));
        writeText();
      });
      box.append(el("span", null, check, el("label", { for: id, text: wordOf(schema.items, w) })));
    }
    group.append(box, el("span", { class: "note", "data-note": path }));
    return group;
  }
  function recordFields(name, holder, path, container, skipType) {
    const schema = fill.schemas[name];
    for (const [key, property] of Object.entries(schema.properties)) {
      // What decoding computes and reading ignores is not asked for.
      if ((skipType && key === "type") || property.readOnly) continue;
      const childPath = path ? path + "." + key : key;
      const record = refName(property);
      if (record) {
        if (!holder[key] || typeof holder[key] !== "object") holder[key] = {};
        const group = el("fieldset", { "data-path": childPath }, el("legend", { text: labelOf(property, key) }));
        group.append(helpFor(property, group, childPath));
        recordFields(record, holder[key], childPath, group, false);
        group.append(el("span", { class: "note", "data-note": childPath }));
        container.append(group);
      } else if (property.type === "array" && refName(property.items)) {
        container.append(listFields(refName(property.items), key, holder, childPath, property));
      } else if (property.type === "array") {
        container.append(flagsFor(property, key, childPath, holder));
      } else {
        container.append(inputFor(property, key, childPath, holder));
      }
    }
  }
  function listFields(item, key, holder, path, property) {
    if (!Array.isArray(holder[key])) holder[key] = [];
    const group = el("fieldset", { class: "list", "data-path": path }, el("legend", { text: labelOf(property, key) }));
    group.append(helpFor(property, group, path));
    const itemLabel = labelOf(fill.schemas[item], item);
    holder[key].forEach((entry, i) => {
      if (!entry || typeof entry !== "object") holder[key][i] = {};
      const itemPath = path + "[" + (i + 1) + "]";
      const box = el("fieldset", { "data-path": itemPath }, el("legend", { text: itemLabel + " " + (i + 1) }));
      recordFields(item, holder[key][i], itemPath, box, false);
      const remove = el("button", { type: "button", class: "secondary", id: fieldId(itemPath) + "-remove",
                                    text: "Remove " + itemLabel.toLowerCase() + " " + (i + 1) });
      remove.addEventListener("click", () => { holder[key].splice(i, 1); renderForm(); writeText(); $(fieldId(path) + "-add").focus(); });
      box.append(el("span", { class: "note", "data-note": itemPath }), remove);
      group.append(box);
    });
    const add = el("button", { type: "button", class: "secondary", id: fieldId(path) + "-add",
                               text: "Add " + itemLabel.toLowerCase() });
    add.addEventListener("click", () => {
      holder[key].push({});
      renderForm();
      writeText();
      const first = document.querySelector("[data-path^='" + path + "[" + holder[key].length + "]'] input, [data-path^='" + path + "[" + holder[key].length + "]'] select");
      if (first) first.focus();
    });
    group.append(add, el("span", { class: "note", "data-note": path }));
    return group;
  }
  // A decoded document as people read it: a headed section for the
  // document and for each of its records and lists (payments, parties, tax
  // summaries, lines), each field under its label in words; amounts with
  // thousands, cents and their currency, dates in words, an IBAN in groups
  // of four. Decimals keep the digits the service wrote (the JSON text's
  // own, not a double's).
  const parseExact = (text) => JSON.parse(text, (key, value, context) =>
    typeof value === "number" && context && context.source ? context.source : value);
  function decimalText(raw, fraction) {
    const m = /^(-?)(\d+)(?:\.(\d+))?$/.exec(String(raw));
    if (!m) return String(raw);
    const digits = (m[3] || "").padEnd(fraction, "0");
    return m[1] + m[2].replace(/\B(?=(\d{3})+(?!\d))/g, ",") + (digits ? "." + digits : "");
  }
  function percentText(raw) {
    const m = /^(\d+)(?:\.(\d*))?$/.exec(String(raw));
    if (!m) return String(raw);
    const fraction = (m[2] || "").padEnd(2, "0");
    const rest = fraction.slice(2).replace(/0+$/, "");
    return (m[1] + fraction.slice(0, 2)).replace(/^0+(?=\d)/, "") + (rest ? "." + rest : "") + " %";
  }
  function valueText(key, schema, value, currency) {
    if (Array.isArray(value)) return value.map((w) => wordOf(schema.items, w)).join(", ");
    if (schema.enum) return wordOf(schema, value);
    if (schema.format === "date") {
      const day = new Date(value + "T00:00:00Z");
      return isNaN(day) ? String(value) : day.toLocaleDateString("en", { day: "numeric", month: "long", year: "numeric", timeZone: "UTC" });
    }
    if (key === "IBAN") return String(value).replace(/(.{4})(?=.)/g, "$1 ");
    if (key === "ClassifiedTaxCategory") return percentText(value);
    if (isDecimal(schema) && /Amount$/.test(key)) return decimalText(value, 2) + (currency ? " " + currency : "");
    if (isDecimal(schema)) return decimalText(value, 0);
    return String(value);
  }
  function readableRecord(name, record, path, level, currency) {
    const schema = fill.schemas[name];
    const list = el("dl", { class: "fields" });
    const below = [];
    currency = record.CurrencyCode || record.LocalCurrencyCode || currency;
    const heading = (text) => el("h" + Math.min(level + 1, 6), { text: text });
    for (const [key, property] of Object.entries(schema.properties)) {
      const value = record[key];
      if (key === "type" || value == null) continue;
      const childPath = path ? path + "." + key : key;
      const record_ = refName(property);
      const item = property.type === "array" ? refName(property.items) : null;
      if (record_) {
        below.push(readableRecord(record_, value, childPath, level + 1, currency).section(labelOf(property, key)));
      } else if (item) {
        const group = el("section", { class: "readable", "data-path": childPath }, heading(labelOf(property, key)));
        value.forEach((entry, i) => group.append(readableRecord(item, entry, childPath + "[" + (i + 1) + "]", level + 1, currency)
          .section(labelOf(fill.schemas[item], item) + " " + (i + 1))));
        below.push(group);
      } else {
        const shown = valueText(key, property, value, currency);
        const dd = el("dd", { "data-path": childPath, text: shown });
        if (shown !== String(value)) dd.setAttribute("title", String(value));
        list.append(el("dt", { text: labelOf(property, key) }), dd);
      }
    }
    return { section: (title) => el("section", { class: "readable", "data-path": path }, heading(title),
                                    list.childElementCount ? list : null, ...below) };
  }
  function readableDocument(doc, level) {
    const name = schemaOfType(doc.type);
    if (!name) return el("pre", { class: "document", text: JSON.stringify(doc, null, 2) });
    const title = name === "Pay" ? "Payment order" : name === "InvoiceItems" ? "Invoice lines" :
      wordOf(fill.schemas.Invoice.properties.type, doc.type);
    const section = readableRecord(name, doc, "", level, null).section(title);
    // What an invoice asks to be paid, first, as the reader looks for it.
    const totals = doc.MonetarySummary;
    if (totals && totals.PayableAmount != null) {
      const property = fill.schemas.MonetarySummary.properties.PayableAmount;
      section.firstChild.after(el("p", { class: "payable" }, el("strong", { text: labelOf(property, "PayableAmount") + ": " }),
        valueText("PayableAmount", property, totals.PayableAmount, doc.LocalCurrencyCode)));
    }
    return section;
  }
  function rawText(label, text) {
    return el("details", { class: "raw" }, el("summary", { text: "Show the " + label + " text" }),
              el("pre", { class: "document", text: text }));
  }
  function schemaOfType(type) {
    return type === "Pay" || type === "InvoiceItems" ? type : fill.schemas.Invoice.properties.type.enum.includes(type) ? "Invoice" : null;
  }
  function renderForm() {
    const box = $("fill-fields");
    box.replaceChildren();
    if (!fill.model) return;
    const name = schemaOfType(fill.model.type);
    if (name === "Invoice") box.append(inputFor(fill.schemas.Invoice.properties.type, "type", "type", fill.model));
    recordFields(name, fill.model, "", box, true);
  }
  $("fill-kind").addEventListener("change", async () => {
    await loadSchemas();
    const kind = $("fill-kind").value;
    fill.model = kind ? { type: kind } : null;
    renderForm();
    if (fill.model) writeText();
  });
  $("fill-example").addEventListener("click", async () => {
    await loadSchemas();
    const kind = $("fill-kind").value || "Pay";
    $("fill-kind").value = kind;
    fill.model = JSON.parse(JSON.stringify(fill.examples[kind].value));
    renderForm();
    writeText();
    $("fill-status").textContent = "An example " + $("fill-kind").selectedOptions[0].text.replace(/^An? /, "").toLowerCase() + " is filled in.";
  });
  // The text edited by hand: the form follows when it is a JSON document.
  $("encode-input").addEventListener("input", async () => {
    const text = $("encode-input").value;
    if (!isJson(text)) { scheduleCheck(); return; }
    let doc;
    try { doc = JSON.parse(text); } catch (e) { $("fill-status").textContent = "The text is not complete JSON yet; the form waits."; return; }
    await loadSchemas();
    if (!doc || typeof doc !== "object" || !schemaOfType(doc.type)) return;
    fill.model = doc;
    $("fill-kind").value = schemaOfType(doc.type);
    renderForm();
    $("fill-status").textContent = "";
    scheduleCheck();
  });
  // Live checking: findings beside their fields, a moment after typing stops.
  function scheduleCheck() {
    clearTimeout(fill.timer);
    fill.timer = setTimeout(liveCheck, 400);
  }
  async function liveCheck() {
    const text = $("encode-input").value;
    const token = ++fill.checkToken;
    if (!text.trim()) return;
    try {
      const response = await fetch("/v1/check" + ($("encode-strict").checked ? "?strict=true" : ""), { method: "POST", body: text,
        headers: { "Content-Type": isJson(text) ? "application/json" : "application/xml", "Accept": "application/json" } });
      const answer = await response.json();
      if (token !== fill.checkToken) return;
      document.querySelectorAll("#fill-fields [data-note]").forEach((n) => { n.textContent = ""; n.className = "note"; });
      const findings = answer.findings || [];
      let unplaced = 0;
      for (const f of findings) {
        let note = document.querySelector("#fill-fields [data-note='" + CSS.escape(f.path) + "']");
        if (!note) { unplaced += 1; continue; }
        note.className = "note " + f.severity;
        note.textContent = (note.textContent ? note.textContent + " " : "") + (f.severity === "problem" ? "Problem: " : "Warning: ") + f.message;
      }
      const problems = findings.filter((f) => f.severity === "problem").length;
      $("fill-status").textContent = !findings.length ? "Checked: no problem found." :
        problems + (problems === 1 ? " problem, " : " problems, ") + (findings.length - problems) + " warnings" +
        (unplaced ? " (" + unplaced + " about the document as a whole: press Check below to see them)." : ".");
    } catch (e) { /* the next keystroke checks again */ }
  }

  // Hints for the library's errors, in people's words; the tool's own line
  // stays below each.
  function hintFor(problem, text) {
    const detail = problem.detail || "";
    const trimmed = (text || "").trim();
    if (/^ERROR_XML/.test(detail) && trimmed && !trimmed.startsWith("<") && !trimmed.startsWith("{"))
      return "This is not an XML or JSON document. Paste a whole document (it starts with < or {), or fill in the form above.";
    if (/CurrencyCode/.test(problem.subject || detail)) {
      const given = (/CurrencyCode"?\s*[:>]\s*"?([^"<,}\s]*)/.exec(text || "") || [])[1] || "";
      const near = nearestCurrencies(given);
      return "\u201c" + given + "\u201d is not a currency code we know: write the three capital letters of an ISO 4217 currency" +
        (near.length ? "; the nearest are " + near.join(", ") + "." : ", such as EUR, CZK or USD.");
    }
    if (/is misspelt|case-sensitive/.test(detail))
      return "Field names must be written exactly, capital letters included: " + (problem.message || detail);
    if (/no free room .*stamp_page=new/.test(detail))
      return "There is no free room for the payment box on that page: choose \u201cA new page at the end\u201d, or give a place for it.";
    if (/^ERROR_PDF: Not a PDF/.test(detail))
      return "The file chosen is not a PDF file: choose the invoice as a PDF.";
    if (/Invalid base32hex/.test(detail))
      return "A code holds only the digits 0\u20139 and the capital letters A\u2013V.";
    return "";
  }
  // The valid codes nearest to a wrong one (fewest letters to change).
  function nearestCurrencies(given) {
    const codes = fill.schemas ? fill.schemas.Payment.properties.CurrencyCode.examples || [] : [];
    const word = given.toUpperCase();
    const distance = (a, b) => {
      const row = Array.from({ length: b.length + 1 }, (_, j) => j);
      for (let i = 1; i <= a.length; i++) {
        let diagonal = row[0]; row[0] = i;
        for (let j = 1; j <= b.length; j++) {
          const keep = row[j];
          row[j] = Math.min(row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] === b[j - 1] ? 0 : 1));
          diagonal = keep;
        }
      }
      return row[b.length];
    };
    return codes.map((c) => [distance(word, c), c]).sort((x, y) => x[0] - y[0] || (x[1] < y[1] ? -1 : 1))
      .slice(0, 3).map((x) => x[1]);
  }
  function showProblem(box, problem, text) {
    const hint = hintFor(problem, text);
    const parts = [];
    if (hint) parts.push(el("p", { class: "error", role: "alert", text: hint }),
                         el("p", { class: "tool-line", text: "The tool says: " + (problem.detail || "") }));
    else parts.push(el("p", { class: "error", role: "alert", text: problem.detail || problem.title }));
    box.replaceChildren(...parts);
  }
  const readProblem = async (response) => {
    try { return await response.json(); } catch (e) { return { detail: "HTTP " + response.status }; }
  };

  // Encode: the code, its QR symbol, and both images to download.
  $("encode-file").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (file) $("encode-input").value = await file.text();
  });
  $("encode-form").addEventListener("submit", async (event) => {
    event.preventDefault();
    const box = $("encode-result");
    const text = $("encode-input").value;
    const strict = $("encode-strict").checked ? "?strict=true" : "";
    blobUrls.forEach((url) => URL.revokeObjectURL(url));
    blobUrls = [];
    box.replaceChildren(el("p", { text: "Encoding\u2026" }));
    try {
      const response = await fetch("/v1/encode" + strict, { method: "POST", body: text,
        headers: { "Content-Type": isJson(text) ? "application/json" : "application/xml", "Accept": "application/json" } });
      if (!response.ok) { await loadSchemas(); showProblem(box, await readProblem(response), text); return; }
      const answer = await response.json();
      const query = "?level=" + $("qr-level").value + "&module_size=" + encodeURIComponent($("qr-module").value) +
                    "&margin=" + encodeURIComponent($("qr-margin").value);
      const image = (type) => fetch("/v1/qr" + query, { method: "POST", body: answer.code,
        headers: { "Content-Type": "text/plain", "Accept": type } });
      const [png, svg] = await Promise.all([image("image/png"), image("image/svg+xml")]);
      const heading = el("h3", { text: "Code" });
      const parts = [heading, el("p", { class: "code", id: "encode-code", text: answer.code })];
      if (answer.InvoiceID) parts.push(el("p", null, el("strong", { text: "InvoiceID: " }), document.createTextNode(answer.InvoiceID)));
      if (answer.warnings) {
        const list = el("ul", { id: "encode-warnings" });
        for (const w of answer.warnings) list.append(el("li", { class: "finding warning" }, el("code", { text: w.path + " " }), document.createTextNode(w.message)));
        parts.push(el("p", { class: "finding warning", role: "status", text: "The code is made, but reading left out or changed something: check these before you use it." }), list);
      }
      if (!png.ok || !svg.ok) {
        parts.push(el("p", { class: "error", role: "alert", text: await problemText(png.ok ? svg : png) }));
      } else {
        const pngUrl = keepUrl(await png.blob());
        const svgUrl = keepUrl(await svg.blob());
        const name = (answer.InvoiceID || "zarnex").replace(/[^A-Za-z0-9._-]+/g, "_");
        parts.push(el("div", { class: "qr" },
          el("img", { id: "encode-qr", src: pngUrl, alt: "QR symbol of the code" }),
          el("div", { class: "downloads" },
            el("a", { id: "download-png", href: pngUrl, download: name + ".png", text: "Download PNG" }),
            el("a", { id: "download-svg", href: svgUrl, download: name + ".svg", text: "Download SVG" }))));
      }
      box.replaceChildren(...parts);
      focusResult(heading);
    } catch (e) { showError(box, "The server did not answer: " + e.message); }
  });

  // Decode: each code as a table of its fields and as XML or JSON.
  $("decode-form").addEventListener("submit", async (event) => {
    event.preventDefault();
    const box = $("decode-result");
    const codes = $("decode-input").value.split(/\r?\n/).map((c) => c.trim()).filter((c) => c);
    const format = $("decode-format").value;
    box.replaceChildren(el("p", { text: "Decoding\u2026" }));
    try {
      const parts = [];
      let index = 0;
      for (const code of codes) {
        index += 1;
        const upper = code.toUpperCase();
        const decode = (accept) => fetch("/v1/decode", { method: "POST", body: upper,
          headers: { "Content-Type": "text/plain", "Accept": accept } });
        const [asJson, asText] = await Promise.all([decode("application/json"),
          decode(format === "json" ? "application/json" : "application/xml")]);
        const item = el("article", { class: "decoded", "aria-labelledby": "decoded-" + index });
        const caseNote = upper !== code ? el("p", { class: "hint case-note", text: "Codes are upper case: we tried that for you." }) : null;
        if (!asJson.ok) {
          const problem = await readProblem(asJson);
          const box = el("div");
          showProblem(box, problem, code);
          item.append(el("h3", { id: "decoded-" + index, text: "Code " + index }), box);
        } else {
          await loadSchemas();
          const document_ = parseExact(await asJson.text());
          const text = await asText.text();
          item.append(...[el("h3", { id: "decoded-" + index, text: "Code " + index + ": " + document_.type +
                                   (document_.InvoiceID ? " " + document_.InvoiceID : "") }), caseNote,
                      readableDocument(document_, 3),
                      rawText(format === "json" ? "JSON" : "XML", text)].filter((n) => n));
        }
        parts.push(item);
      }
      box.replaceChildren(...parts);
      if (parts.length) focusResult(parts[0].querySelector("h3"));
    } catch (e) { showError(box, "The server did not answer: " + e.message); }
  });

  // Check: every finding beside the field it concerns.
  $("check-form").addEventListener("submit", async (event) => {
    event.preventDefault();
    const box = $("check-result");
    const text = $("check-input").value;
    const strict = $("check-strict").checked ? "?strict=true" : "";
    box.replaceChildren(el("p", { text: "Checking\u2026" }));
    try {
      await loadSchemas();
      const response = await fetch("/v1/check" + strict, { method: "POST", body: text,
        headers: { "Content-Type": isJson(text) ? "application/json" : "application/xml", "Accept": "application/json" } });
      const answer = await response.json();
      if (!response.ok && !answer.findings) { showError(box, answer.detail || ("HTTP " + response.status)); return; }
      const findings = answer.findings || [];
      const rows = documentRows(text) || [];
      const known = new Set(rows.map((r) => r.path));
      const byPath = new Map();
      const elsewhere = [];
      for (const f of findings) {
        let path = f.path;
        if (!known.has(path)) path = path.replace(/\[1\]/g, "");
        if (known.has(path)) {
          if (!byPath.has(path)) byPath.set(path, []);
          byPath.get(path).push(f);
        } else { elsewhere.push(f); }
      }
      const problems = findings.filter((f) => f.severity === "problem").length;
      const heading = el("h3", { text: problems ? problems + (problems === 1 ? " problem" : " problems") +
                                  " found: the document cannot be encoded" : "No problem found" });
      const parts = [heading];
      const warnings = findings.length - problems;
      if (warnings) parts.push(el("p", { text: warnings + (warnings === 1 ? " warning" : " warnings") + "." }));
      if (elsewhere.length) {
        const list = el("ul", { class: "elsewhere" });
        for (const f of elsewhere) list.append(el("li", { "data-path": f.path }, el("code", { text: f.path + " " }), findingNode(f)));
        parts.push(el("h4", { text: "Findings about the document or elements it lacks" }), list);
      }
      if (rows.length) parts.push(fieldTable(rows, "Each field with its findings", byPath));
      box.replaceChildren(...parts);
      focusResult(heading);
    } catch (e) { showError(box, "The server did not answer: " + e.message); }
  });

  // Scan: the codes shown in a picture, each decoded.
  $("scan-form").addEventListener("submit", async (event) => {
    event.preventDefault();
    const box = $("scan-result");
    const file = $("scan-file").files[0];
    if (!file) return;
    box.replaceChildren(el("p", { text: "Scanning\u2026" }));
    try {
      const response = await fetch("/v1/scan?form=json", { method: "POST", body: file,
        headers: { "Content-Type": file.type || "application/octet-stream", "Accept": "application/json" } });
      if (!response.ok) { showError(box, await problemText(response)); return; }
      await loadSchemas();
      const answerText = await response.text();
      const answer = parseExact(answerText);
      const asWritten = JSON.parse(answerText).symbols;
      const heading = el("h3", { text: answer.symbols.length + (answer.symbols.length === 1 ? " symbol" : " symbols") + " found" });
      const parts = [heading];
      answer.symbols.forEach((symbol, i) => {
        parts.push(el("h4", { text: "Symbol " + (i + 1) + " (page " + symbol.page + ")" }),
                   el("p", { class: "code", text: symbol.text }));
        if (symbol.document) parts.push(readableDocument(symbol.document, 4), rawText("JSON", JSON.stringify(asWritten[i].document, null, 2)));
        else parts.push(el("p", { class: "error", text: symbol.error }));
      });
      box.replaceChildren(...parts);
      focusResult(heading);
    } catch (e) { showError(box, "The server did not answer: " + e.message); }
  });

  // Stamp: the payment box put on an invoice's page. The document comes
  // from the encode section (form or text) or a code is given; the same
  // request answers the stamped page as a picture and the PDF to download.
  const stampUrls = [];
  const syncStampOptions = () => {
    const useCode = $("stamp-source-code").checked;
    $("stamp-code").disabled = $("stamp-code-box").hidden = !useCode;
    $("stamp-code").required = useCode;
    // What does not apply is neither shown nor reached with Tab.
    const byNumber = $("stamp-page").value === "number";
    const atPlace = $("stamp-at").value === "xy";
    $("stamp-page-number").disabled = $("stamp-page-number-box").hidden = !byNumber;
    $("stamp-x").disabled = $("stamp-y").disabled = $("stamp-xy-box").hidden = !atPlace;
  };
  for (const id of ["stamp-source-document", "stamp-source-code", "stamp-page", "stamp-at"])
    $(id).addEventListener("change", syncStampOptions);
  syncStampOptions();
  function stampQuery() {
    const query = new URLSearchParams();
    const page = $("stamp-page").value;
    query.set("page", page === "number" ? $("stamp-page-number").value : page);
    query.set("at", $("stamp-at").value === "xy" ? $("stamp-x").value + "," + $("stamp-y").value : "auto");
    if ($("stamp-size").value) query.set("size", $("stamp-size").value);
    if (!$("stamp-read-back").checked) query.set("read_back", "false");
    return query;
  }
  $("stamp-form").addEventListener("submit", async (event) => {
    event.preventDefault();
    const box = $("stamp-result");
    const pdf = $("stamp-pdf").files[0];
    const useCode = $("stamp-source-code").checked;
    const text = useCode ? $("stamp-code").value.trim().toUpperCase() : $("encode-input").value;
    if (!pdf) return;
    if (!text.trim()) {
      showError(box, useCode ? "Type or paste the code to put on the invoice." :
        "Fill in the payment or invoice under \u201cEncode a document\u201d first, or choose \u201cA code\u201d.");
      return;
    }
    stampUrls.splice(0).forEach((url) => URL.revokeObjectURL(url));
    box.replaceChildren(el("p", { text: "Stamping\u2026" }));
    const body = () => {
      const form = new FormData();
      form.append("pdf", pdf, pdf.name);
      form.append(useCode ? "code" : "document", text);
      return form;
    };
    try {
      const query = stampQuery();
      const preview = new URLSearchParams(query);
      preview.set("preview", "png");
      const [png, stamped] = await Promise.all([
        fetch("/v1/stamp?" + preview, { method: "POST", body: body(), headers: { "Accept": "image/png" } }),
        fetch("/v1/stamp?" + query, { method: "POST", body: body(), headers: { "Accept": "application/pdf" } })]);
      if (!stamped.ok || !png.ok) {
        await loadSchemas();
        showProblem(box, await readProblem(stamped.ok ? png : stamped), text);
        return;
      }
      const pngUrl = URL.createObjectURL(await png.blob());
      const pdfUrl = URL.createObjectURL(await stamped.blob());
      stampUrls.push(pngUrl, pdfUrl);
      const name = pdf.name.replace(/\.pdf$/i, "") + "-with-code.pdf";
      const heading = el("h3", { text: "The stamped page" });
      box.replaceChildren(heading,
        el("div", { class: "downloads" }, el("a", { id: "stamp-download", href: pdfUrl, download: name, text: "Download " + name })),
        el("div", { class: "stamp-preview" }, el("img", { id: "stamp-preview", src: pngUrl,
          alt: "The stamped page of " + pdf.name + ", with the payment box" })));
      focusResult(heading);
    } catch (e) { showError(box, "The server did not answer: " + e.message); }
  });
})();
