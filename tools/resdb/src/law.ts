// Reads one law document of the federal law portal (a <dokumente> of <norm> elements) into the
// records of the resource database.
import { BuildError } from "./errors.ts";
import { convertFlow } from "./markup.ts";
import { childElements, firstChild, parseXml, serializeAll, textOf, type XmlElement, type XmlNode } from "./xml.ts";

export interface ParsedSubdivision {
  description: string;
  title: string;
  content: string;
  footnotes: string;
  /** Position of the parent heading in the law's list, -1 at the top level. */
  parent: number;
  /** The text for the search index: tags replaced by blanks, references decoded. */
  plain: string;
}

export interface ParsedLaw {
  file: string;
  title: string;
  abbr: string;
  published: string;
  footnote: string;
  locations: { periodical: string; cite: string }[];
  subdivisions: ParsedSubdivision[];
}

const STATUS_LABELS: Record<string, string> = {
  Stand: "Stand: ",
  Hinweis: "Hinweis: ",
  Sonst: "Sonstiger Hinweis: ",
  Neuf: "",
};

/** Plain text for people: line breaks at BR, runs of blanks as one. */
function readable(node: XmlNode | undefined): string {
  const lines: string[] = [];
  let line = "";
  const walk = (n: XmlNode) => {
    if (n.kind === "text") line += n.text;
    else if (n.name === "BR") {
      lines.push(line);
      line = "";
    } else n.children.forEach(walk);
  };
  if (node) walk(node);
  lines.push(line);
  return lines
    .map((l) => l.replace(/\s+/g, " ").trim())
    .filter((l) => l !== "")
    .join("\n");
}

/** One line of text: BR and runs of white space become one blank. */
function oneLine(node: XmlNode | undefined): string {
  return readable(node).replace(/\n/g, " ");
}

function plainText(node: XmlNode): string {
  if (node.kind === "text") return node.text;
  return " " + node.children.map(plainText).join("") + " ";
}

function germanDate(iso: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso.trim());
  return m ? `${m[3]}.${m[2]}.${m[1]}` : iso.trim();
}

function header(file: string, norm: XmlElement) {
  const meta = firstChild(norm, "metadaten");
  const abbr = oneLine(firstChild(meta, "amtabk")) || oneLine(firstChild(meta, "jurabk"));
  if (abbr === "") throw new BuildError(file, "the law has no abbreviation (amtabk or jurabk)", norm.line);
  const title = oneLine(firstChild(meta, "langue")) || oneLine(firstChild(meta, "kurzue")) || abbr;
  // The official citation first: the program shows a law's first location.
  const fundstellen = (meta ? childElements(meta, "fundstelle") : []).sort(
    (a, b) => Number(b.attrs.typ === "amtlich") - Number(a.attrs.typ === "amtlich"),
  );
  const locations = fundstellen.map((f) => ({
    periodical: oneLine(firstChild(f, "periodikum")),
    cite: oneLine(firstChild(f, "zitstelle")),
  }));
  const published: string[] = [];
  const date = textOf(firstChild(meta, "ausfertigung-datum"));
  if (date.trim() !== "") published.push(`Ausfertigungsdatum: ${germanDate(date)}`);
  for (const l of locations) published.push(`Fundstelle: ${[l.periodical, l.cite].filter(Boolean).join(" ")}`);
  const notes: string[] = [];
  for (const s of meta ? childElements(meta, "standangabe") : []) {
    const typ = oneLine(firstChild(s, "standtyp"));
    const label = STATUS_LABELS[typ] ?? (typ ? `${typ}: ` : "");
    const comment = oneLine(firstChild(s, "standkommentar"));
    if (comment) notes.push(label + comment);
  }
  const textdaten = firstChild(norm, "textdaten");
  const lawText = readable(firstChild(textdaten, "text"));
  if (lawText) notes.push(lawText);
  const lawNotes = readable(firstChild(textdaten, "fussnoten"));
  if (lawNotes) notes.push(`Fußnote: ${lawNotes}`);
  return { abbr, title, published: published.join("; "), footnote: notes.join("\n"), locations };
}

/** The footnote markup of a provision: footnotes inside its text, then its own fussnoten. */
function footnoteMarkup(text: XmlElement | undefined, fussnoten: XmlElement | undefined): string {
  const inText = text ? childElements(text, "Footnotes") : [];
  const content = firstChild(fussnoten, "Content");
  const own = content ? content.children : (fussnoten?.children ?? []);
  const nodes = [...inText, ...own];
  return nodes.some((n) => n.kind === "element" || /\S/.test(n.text)) ? serializeAll(nodes) : "";
}

/** A provision's text without its footnotes, the Content wrapper dropped. */
function bodyNodes(text: XmlElement | undefined): XmlNode[] {
  if (!text) return [];
  const nodes = text.children.filter((n) => !(n.kind === "element" && n.name === "Footnotes"));
  return nodes.flatMap((n) => (n.kind === "element" && n.name === "Content" ? n.children : [n]));
}

// Appendices ("Anlage 1", "Anhang EV", "Anlagen") stand beside the law's structure, not in its
// last unit. Told by their designation: a title may well begin with "Anlagen …".
const APPENDIX = /^(?:Anlagen?|Anhang|Anhänge)(?!\p{L})/u;
const isAppendix = (label: { description: string; title: string }) =>
  APPENDIX.test(label.description || label.title);

function isLawHeader(norm: XmlElement): boolean {
  const meta = firstChild(norm, "metadaten");
  return !firstChild(meta, "enbez") && !firstChild(meta, "gliederungseinheit") && !!firstChild(meta, "jurabk");
}

export function parseLaw(file: string, source: string): ParsedLaw {
  const root = parseXml(file, source);
  if (root.name !== "dokumente") throw new BuildError(file, `not a law document: the root is <${root.name}>`, root.line);
  const norms = childElements(root, "norm");
  if (norms.length === 0) throw new BuildError(file, "the document holds no <norm>", root.line);
  const head = norms[0];
  const law = header(file, head);
  const subdivisions: ParsedSubdivision[] = [];
  // Open headings, outermost first, with their structure numbers.
  const open: { key: string; index: number; appendices: boolean }[] = [];
  for (const norm of isLawHeader(head) ? norms.slice(1) : norms) {
    const meta = firstChild(norm, "metadaten");
    const unit = firstChild(meta, "gliederungseinheit");
    const textdaten = firstChild(norm, "textdaten");
    const text = firstChild(textdaten, "text");
    const key = textOf(firstChild(unit, "gliederungskennzahl")).trim() || "\u0000";
    let label: { description: string; title: string };
    if (unit) {
      // A heading closes every open heading whose structure number does not prefix its own.
      while (open.length > 0 && !(key.startsWith(open[open.length - 1].key) && key !== open[open.length - 1].key))
        open.pop();
      label = { description: oneLine(firstChild(unit, "gliederungsbez")), title: oneLine(firstChild(unit, "gliederungstitel")) };
    } else {
      label = { description: oneLine(firstChild(meta, "enbez")), title: oneLine(firstChild(meta, "titel")) };
      // An appendix leaves every open unit, unless the law gives its appendices a unit of their own.
      if (isAppendix(label)) while (open.length > 0 && !open[open.length - 1].appendices) open.pop();
    }
    const body = bodyNodes(text);
    subdivisions.push({
      ...label,
      content: convertFlow(body),
      footnotes: footnoteMarkup(text, firstChild(textdaten, "fussnoten")),
      parent: open.length > 0 ? open[open.length - 1].index : -1,
      plain: body.map(plainText).join("").replace(/\s+/g, " ").trim(),
    });
    if (unit) open.push({ key, index: subdivisions.length - 1, appendices: isAppendix(label) });
  }
  return { file, ...law, subdivisions };
}
