import { describe, expect, it } from "vitest";
import { parseLaw } from "../src/law.ts";
import { markupText } from "./support.ts";

// Small law documents in the portal's format: a unit is [key, designation, title], a provision
// [designation, title, content].
type Norm = { unit: [string, string, string] } | { provision: [string, string, string?] };

function law(norms: Norm[]): string {
  const norm = (n: Norm) => {
    const meta =
      "unit" in n
        ? `<gliederungseinheit><gliederungskennzahl>${n.unit[0]}</gliederungskennzahl><gliederungsbez>${n.unit[1]}</gliederungsbez><gliederungstitel>${n.unit[2]}</gliederungstitel></gliederungseinheit>`
        : `<enbez>${n.provision[0]}</enbez><titel>${n.provision[1]}</titel>`;
    const content = "provision" in n ? (n.provision[2] ?? "<P>Text.</P>") : "";
    return `<norm><metadaten><jurabk>TestG</jurabk>${meta}</metadaten><textdaten><text format="XML"><Content>${content}</Content></text></textdaten></norm>`;
  };
  const head = "<norm><metadaten><jurabk>TestG</jurabk><langue>Testgesetz</langue></metadaten><textdaten/></norm>";
  return `<dokumente>${head}${norms.map(norm).join("")}</dokumente>`;
}

/** Each subdivision as "designation < designation of its parent". */
function tree(norms: Norm[]): string[] {
  const { subdivisions } = parseLaw("test.xml", law(norms));
  return subdivisions.map((s) => (s.parent === -1 ? s.description : `${s.description} < ${subdivisions[s.parent].description}`));
}

describe("the table of contents of a law", () => {
  it.each<[string, Norm[], string[]]>([
    [
      "appendices after the last chapter stand at the top level",
      [
        { unit: ["010", "Kapitel 1", "Allgemeines"] },
        { provision: ["§ 1", "Zweck"] },
        { unit: ["020", "Kapitel 2", "Gebühren"] },
        { unit: ["020010", "Abschnitt 1", "Sätze"] },
        { provision: ["§ 2", "Anlagen zur Kühlung"] },
        { provision: ["Anlage 1", "(zu § 2)"] },
        { provision: ["Anlage 2", "(zu § 2)"] },
        { provision: ["Anhang", "(zu § 1)"] },
      ],
      ["Kapitel 1", "§ 1 < Kapitel 1", "Kapitel 2", "Abschnitt 1 < Kapitel 2", "§ 2 < Abschnitt 1", "Anlage 1", "Anlage 2", "Anhang"],
    ],
    [
      "a unit of its own for the appendices keeps them",
      [
        { unit: ["010", "Teil 1", "Regeln"] },
        { provision: ["§ 1", "Zweck"] },
        { unit: ["020", "Anlagen", ""] },
        { provision: ["Anlage 1", "Muster"] },
        { provision: ["Anlage 2", "Muster"] },
      ],
      ["Teil 1", "§ 1 < Teil 1", "Anlagen", "Anlage 1 < Anlagen", "Anlage 2 < Anlagen"],
    ],
    [
      "a law without units",
      [{ provision: ["§ 1", "Zweck"] }, { provision: ["Anlage", "Tabelle"] }],
      ["§ 1", "Anlage"],
    ],
  ])("%s", (_, norms, expected) => {
    expect(tree(norms)).toEqual(expected);
  });
});

describe("the text of an appendix", () => {
  const inner =
    '<table><tgroup cols="2"><colspec colname="x"/><colspec colname="y"/><thead><row><entry namest="x" nameend="y">Innen</entry></row></thead>' +
    '<tbody><row><entry morerows="1">links</entry><entry>rechts</entry></row><row><entry>unten</entry></row></tbody></tgroup></table>';
  it.each([
    ["a table nested in a cell", `<table><tgroup cols="2"><tbody><row><entry morerows="1">Nr. 1</entry><entry><P>Vor</P>${inner}<P>Nach</P></entry></row><row><entry>Letzte Zeile</entry></row></tbody></tgroup></table>`],
    ["a list inside a cell", '<table><tgroup cols="1"><tbody><row><entry>Vor<DL Type="arabic"><DT>1.</DT><DD><LA>eins</LA></DD></DL>Nach</entry></row></tbody></tgroup></table>'],
    ["line breaks in cells and list items", '<table><tgroup cols="1"><tbody><row><entry>zu berücksichtigenden<BR/>Haushaltsmitglieder</entry></row></tbody></tgroup></table><DL><DT>1.</DT><DD><LA><B>Formel</B><BR/>E = a × b</LA></DD></DL>'],
  ])("%s keeps every character, in order", (_, content) => {
    const [appendix] = parseLaw("test.xml", law([{ provision: ["Anlage 1", "Tabelle", content] }])).subdivisions;
    expect(markupText(appendix.content)).toBe(markupText(content));
  });
});
