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
  function fieldTable(rows, caption, findings) {
    const head = el("thead", null, el("tr", null, el("th", { scope: "col", text: "Field" }),
      el("th", { scope: "col", text: "Value" }), findings ? el("th", { scope: "col", text: "Finding" }) : null));
    const body = el("tbody");
    for (const row of rows) {
      const name = el("th", { scope: "row", title: row.path });
      name.style.paddingLeft = (0.5 + row.depth * 1.1) + "rem";
      name.textContent = row.name;
      const tr = el("tr", { "data-path": row.path }, name, el("td", { text: row.value }));
      if (findings) {
        const cell = el("td", { class: "findings" });
        for (const f of findings.get(row.path) || []) cell.append(findingNode(f));
        if (cell.querySelector(".problem")) tr.className = "has-problem";
        else if (cell.childElementCount) tr.className = "has-warning";
        tr.append(cell);
      }
      body.append(tr);
    }
    return el("div", { class: "table-wrap" }, el("table", null, el("caption", { class: "hint", text: caption }), head, body));
  }
  function findingNode(f) {
    const kind = f.severity === "problem" ? "Problem" : "Warning";
    return el("span", { class: "finding " + f.severity },
      el("strong", { text: kind + ": " }), document.createTextNode(f.message || f.subject));
  }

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
      if (!response.ok) { showError(box, await problemText(response)); return; }
      const answer = await response.json();
      const query = "?level=" + $("qr-level").value + "&module_size=" + encodeURIComponent($("qr-module").value) +
                    "&margin=" + encodeURIComponent($("qr-margin").value);
      const image = (type) => fetch("/v1/qr" + query, { method: "POST", body: answer.code,
        headers: { "Content-Type": "text/plain", "Accept": type } });
      const [png, svg] = await Promise.all([image("image/png"), image("image/svg+xml")]);
      const heading = el("h3", { text: "Code" });
      const parts = [heading, el("p", { class: "code", id: "encode-code", text: answer.code })];
      if (answer.InvoiceID) parts.push(el("p", null, el("strong", { text: "InvoiceID: " }), document.createTextNode(answer.InvoiceID)));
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
        const decode = (accept) => fetch("/v1/decode", { method: "POST", body: code,
          headers: { "Content-Type": "text/plain", "Accept": accept } });
        const [asJson, asText] = await Promise.all([decode("application/json"),
          decode(format === "json" ? "application/json" : "application/xml")]);
        const item = el("article", { class: "decoded", "aria-labelledby": "decoded-" + index });
        if (!asJson.ok) {
          item.append(el("h3", { id: "decoded-" + index, text: "Code " + index }),
                      el("p", { class: "error", role: "alert", text: await problemText(asJson) }));
        } else {
          const document_ = await asJson.json();
          const text = await asText.text();
          item.append(el("h3", { id: "decoded-" + index, text: "Code " + index + ": " + document_.type +
                                   (document_.InvoiceID ? " " + document_.InvoiceID : "") }),
                      fieldTable(jsonRows(document_), "The fields of the document", null),
                      el("h4", { text: format === "json" ? "JSON" : "XML" }),
                      el("pre", { class: "document", text: format === "json" ? JSON.stringify(JSON.parse(text), null, 2) : text }));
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
      const answer = await response.json();
      const heading = el("h3", { text: answer.symbols.length + (answer.symbols.length === 1 ? " symbol" : " symbols") + " found" });
      const parts = [heading];
      answer.symbols.forEach((symbol, i) => {
        parts.push(el("h4", { text: "Symbol " + (i + 1) + " (page " + symbol.page + ")" }),
                   el("p", { class: "code", text: symbol.text }));
        if (symbol.document) parts.push(fieldTable(jsonRows(symbol.document), "The fields of the document", null));
        else parts.push(el("p", { class: "error", text: symbol.error }));
      });
      box.replaceChildren(...parts);
      focusResult(heading);
    } catch (e) { showError(box, "The server did not answer: " + e.message); }
  });
})();
