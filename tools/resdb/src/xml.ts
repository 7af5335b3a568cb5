// A small element tree read with a strict XML parser, and its writer.
import { SaxesParser } from "saxes";
import { BuildError } from "./errors.ts";

export interface XmlElement {
  kind: "element";
  name: string;
  attrs: Record<string, string>;
  children: XmlNode[];
  line: number;
}

export interface XmlText {
  kind: "text";
  text: string;
}

export type XmlNode = XmlElement | XmlText;

/** Parses a whole document; any well-formedness error names the file and line. */
export function parseXml(file: string, source: string): XmlElement {
  const parser = new SaxesParser({ position: true });
  const root: XmlElement = { kind: "element", name: "#document", attrs: {}, children: [], line: 1 };
  const stack: XmlElement[] = [root];
  parser.on("error", (err) => {
    throw new BuildError(file, err.message.replace(/^\d+:\d+: /, ""), parser.line);
  });
  parser.on("opentag", (tag) => {
    const el: XmlElement = {
      kind: "element",
      name: tag.name,
      attrs: { ...(tag.attributes as Record<string, string>) },
      children: [],
      line: parser.line,
    };
    stack[stack.length - 1].children.push(el);
    stack.push(el);
  });
  parser.on("closetag", () => {
    stack.pop();
  });
  const addText = (text: string) => {
    // Text outside the root element is only the white space around it.
    if (stack.length === 1) return;
    const siblings = stack[stack.length - 1].children;
    const last = siblings[siblings.length - 1];
    if (last?.kind === "text") last.text += text;
    else siblings.push({ kind: "text", text });
  };
  parser.on("text", addText);
  parser.on("cdata", addText);
  parser.write(source).close();
  const top = root.children.find((c): c is XmlElement => c.kind === "element");
  if (!top) throw new BuildError(file, "no root element", 1);
  return top;
}

export function childElements(el: XmlElement, name?: string): XmlElement[] {
  return el.children.filter(
    (c): c is XmlElement => c.kind === "element" && (name === undefined || c.name === name),
  );
}

export function firstChild(el: XmlElement | undefined, name: string): XmlElement | undefined {
  return el?.children.find((c): c is XmlElement => c.kind === "element" && c.name === name);
}

/** The concatenated text of every text node below `node`, in document order. */
export function textOf(node: XmlNode | undefined): string {
  if (!node) return "";
  if (node.kind === "text") return node.text;
  let out = "";
  for (const c of node.children) out += textOf(c);
  return out;
}

export function escapeText(text: string): string {
  return text.replace(/[&<>]/g, (c) => (c === "&" ? "&amp;" : c === "<" ? "&lt;" : "&gt;"));
}

function escapeAttr(text: string): string {
  return text.replace(/[&<"]/g, (c) => (c === "&" ? "&amp;" : c === "<" ? "&lt;" : "&quot;"));
}

export function startTag(el: XmlElement, selfClosing = false): string {
  let out = "<" + el.name;
  for (const [k, v] of Object.entries(el.attrs)) out += ` ${k}="${escapeAttr(v)}"`;
  return out + (selfClosing ? "/>" : ">");
}

/** Writes a node back as markup; an element without children closes itself. */
export function serialize(node: XmlNode): string {
  if (node.kind === "text") return escapeText(node.text);
  if (node.children.length === 0) return startTag(node, true);
  return startTag(node) + serializeAll(node.children) + `</${node.name}>`;
}

export function serializeAll(nodes: XmlNode[]): string {
  let out = "";
  for (const n of nodes) out += serialize(n);
  return out;
}
