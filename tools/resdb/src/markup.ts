// Turns the text of one provision into the reader's markup: paragraphs (mp) with their number (pn)
// and sentences (s, numbered by idx); lists and tables stay as the portal writes them. Every
// character of the source text is kept: removing the tags and the idx numbers gives it back.
import { findSentenceBreaks, SENTENCE_START } from "./sentences.ts";
import { escapeText, serialize, serializeAll, startTag, textOf, type XmlElement, type XmlNode } from "./xml.ts";

// Blocks written back unchanged, and the names that always stand as blocks.
const VERBATIM = new Set(["DL", "dl", "table", "pre"]);
const BLOCKS = new Set(["P", "Title", "Subtitle", "Ident", "TOC", "Footnotes", "Footnote", ...VERBATIM]);
const PARAGRAPH_NUMBER = /^(\s*)(\(\d+[a-z]*\))(?=\s|$)/;
const TERMINATES = /[.!?]/;

interface Sentence {
  nodes: XmlNode[];
  number: number;
  /** Goes on with the sentence before it, across a list or a line break: no number of its own. */
  continued: boolean;
}

/** What one source paragraph has produced so far. */
interface ParagraphState {
  parts: Part[];
  sentences: Sentence[];
  /** The last character of the paragraph's text so far that is not white space. */
  lastChar: string;
}

/** Markup pieces of one source paragraph; sentences are numbered once all are known. */
type Part = string | Sentence;

function isBlock(node: XmlNode): boolean {
  if (node.kind === "text") return false;
  return BLOCKS.has(node.name) || node.children.some(isBlock);
}

function container(el: XmlElement): string {
  if (el.children.length === 0) return startTag(el, true);
  return startTag(el) + convertFlow(el.children) + `</${el.name}>`;
}

/** Markup for a sequence of flow content (the children of Content, TOC, noindex …). */
export function convertFlow(nodes: XmlNode[]): string {
  let out = "";
  for (const node of nodes) {
    if (node.kind === "text") out += escapeText(node.text);
    else if (node.name === "P") out += convertParagraph(node);
    else if (VERBATIM.has(node.name) || node.name === "BR") out += serialize(node);
    else if (node.children.some(isBlock)) out += container(node);
    else out += "<mp>" + serialize(node) + "</mp>";
  }
  return out;
}

/** One source paragraph: an mp per line (a BR at its top level starts a new one). */
function convertParagraph(p: XmlElement): string {
  if (p.children.length === 0) return "";
  const state: ParagraphState = { parts: [], sentences: [], lastChar: "" };
  let group: XmlNode[] = [];
  let first = true;
  const flush = () => {
    if (group.length > 0) convertLine(group, first, state);
    first = false;
    group = [];
  };
  for (const node of p.children) {
    if (node.kind === "element" && node.name === "BR") {
      flush();
      state.parts.push(serialize(node));
    } else group.push(node);
  }
  flush();
  const numbered = state.sentences.some((s) => s.number > 1);
  return state.parts
    .map((part) => {
      if (typeof part === "string") return part;
      const idx = numbered && !part.continued ? `<idx>${part.number}</idx>` : "";
      return "<s>" + idx + serializeAll(part.nodes) + "</s>";
    })
    .join("");
}

function noteText(state: ParagraphState, text: string): void {
  const trimmed = text.replace(/[\s)"'“”»]+$/, "");
  if (trimmed !== "") state.lastChar = trimmed[trimmed.length - 1];
}

function convertLine(nodes: XmlNode[], first: boolean, state: ParagraphState): void {
  const { parts } = state;
  if (!nodes.some((n) => n.kind === "element" || /\S/.test(n.text))) {
    parts.push(serializeAll(nodes));
    return;
  }
  parts.push("<mp>");
  let rest = nodes;
  const head = nodes[0];
  const match = first && head.kind === "text" ? PARAGRAPH_NUMBER.exec(head.text) : null;
  if (match && head.kind === "text") {
    parts.push(escapeText(match[1]), `<pn>${escapeText(match[2])}</pn>`);
    const after = head.text.slice(match[0].length);
    rest = after === "" ? nodes.slice(1) : [{ kind: "text", text: after }, ...nodes.slice(1)];
  }
  let run: XmlNode[] = [];
  for (const node of rest) {
    if (node.kind === "text" || !isBlock(node)) {
      run.push(node);
      continue;
    }
    convertRun(run, state);
    run = [];
    if (node.name === "P") parts.push(convertParagraph(node));
    else if (VERBATIM.has(node.name)) parts.push(serialize(node));
    else parts.push(container(node));
    noteText(state, textOf(node));
  }
  convertRun(run, state);
  parts.push("</mp>");
}

/** A run of text and inline elements, cut into sentences at breaks inside its own text nodes. */
function convertRun(run: XmlNode[], state: ParagraphState): void {
  if (run.length === 0) return;
  const { parts } = state;
  const texts = run.map(textOf);
  const text = texts.join("");
  if (!/\S/.test(text)) {
    parts.push(serializeAll(run));
    return;
  }
  // After a list or a line break a new sentence begins only where the text before has ended one.
  const continued =
    state.sentences.length > 0 && !(TERMINATES.test(state.lastChar) && SENTENCE_START.test(text.trimStart()));
  // Where each node's text starts; a sentence may only end inside one of the run's own text nodes.
  const starts: number[] = [];
  let offset = 0;
  for (const t of texts) {
    starts.push(offset);
    offset += t.length;
  }
  const breaks = findSentenceBreaks(text).filter((b) =>
    run.some((n, i) => n.kind === "text" && starts[i] <= b.end && b.start <= starts[i] + texts[i].length),
  );
  const slice = (from: number, to: number) => sliceRun(run, starts, texts, from, to);
  let from = 0;
  breaks.forEach((b, i) => {
    pushSentence(state, slice(from, b.end), i === 0 && continued);
    parts.push(escapeText(text.slice(b.end, b.start)));
    from = b.start;
  });
  pushSentence(state, slice(from, text.length), breaks.length === 0 && continued);
  noteText(state, text);
}

function pushSentence(state: ParagraphState, nodes: XmlNode[], continued: boolean): void {
  const previous = state.sentences[state.sentences.length - 1];
  const number = continued ? previous.number : (previous?.number ?? 0) + 1;
  const sentence = { nodes, number, continued };
  state.sentences.push(sentence);
  state.parts.push(sentence);
}

/**
 * The nodes of `run` between two text offsets; elements are never cut. An element without text
 * at a sentence's end stays with that sentence.
 */
function sliceRun(run: XmlNode[], starts: number[], texts: string[], from: number, to: number): XmlNode[] {
  const out: XmlNode[] = [];
  run.forEach((node, i) => {
    const start = starts[i];
    const end = start + texts[i].length;
    if (node.kind === "element") {
      if (start >= from && (start < to || (start === end && start === to))) out.push(node);
      return;
    }
    const a = Math.max(from, start);
    const b = Math.min(to, end);
    if (a < b) out.push({ kind: "text", text: node.text.slice(a - start, b - start) });
  });
  return out;
}
