import { describe, expect, it } from "vitest";
import { convertFlow } from "../src/markup.ts";
import { parseXml } from "../src/xml.ts";

function convert(content: string): string {
  return convertFlow(parseXml("test.xml", `<Content>${content}</Content>`).children);
}

const DL = '<DL Type="arabic"><DT>1.</DT><DD><LA>erstens,</LA></DD> <DT>2.</DT><DD><LA>zweitens.</LA></DD> </DL>';

// Each row: what the case shows, the source text, the markup for the reader.
const cases: [string, string, string][] = [
  ["a numbered paragraph with two sentences", "<P>(1) Satz eins. Satz zwei.</P>",
    "<mp><pn>(1)</pn><s><idx>1</idx> Satz eins.</s> <s><idx>2</idx>Satz zwei.</s></mp>"],
  ["one sentence has no number", "<P>(3) Nur ein Satz.</P>", "<mp><pn>(3)</pn><s> Nur ein Satz.</s></mp>"],
  ["an unnumbered paragraph", "<P>Erster Satz. Zweiter Satz.</P>",
    "<mp><s><idx>1</idx>Erster Satz.</s> <s><idx>2</idx>Zweiter Satz.</s></mp>"],
  ["a paragraph number with a letter", "<P>(2a) Text.</P>", "<mp><pn>(2a)</pn><s> Text.</s></mp>"],
  ["a parenthesis that is no number", "<P>(weggefallen)</P>", "<mp><s>(weggefallen)</s></mp>"],
  ["a sentence going on after a list", `<P>Bestraft wird, wer ${DL.replace("zweitens.", "zweitens,")} handelt. Der Versuch ist strafbar.</P>`,
    `<mp><s><idx>1</idx>Bestraft wird, wer </s>${DL.replace("zweitens.", "zweitens,")}<s> handelt.</s> <s><idx>2</idx>Der Versuch ist strafbar.</s></mp>`],
  ["a new sentence after a list", `<P>(2) Er muss ${DL} Satz 1 gilt entsprechend.</P>`,
    `<mp><pn>(2)</pn><s><idx>1</idx> Er muss </s>${DL}<s><idx>2</idx> Satz 1 gilt entsprechend.</s></mp>`],
  ["a list after the paragraph number", `<P>(1) ${DL}</P>`, `<mp><pn>(1)</pn> ${DL}</mp>`],
  ["a line break starts a new block", "<P>Zeile eins,<BR/>Zeile zwei.</P>",
    "<mp><s>Zeile eins,</s></mp><BR/><mp><s>Zeile zwei.</s></mp>"],
  ["inline elements stay inside their sentence", "<P>Das <B>fette Wort.</B> Noch einer.</P>",
    "<mp><s><idx>1</idx>Das <B>fette Wort.</B></s> <s><idx>2</idx>Noch einer.</s></mp>"],
  ["no cut inside an inline element", "<P><SP>Satz eins. Satz zwei.</SP></P>", "<mp><s><SP>Satz eins. Satz zwei.</SP></s></mp>"],
  ["escaped characters stay escaped", "<P>a &lt; b &amp; c &#8364;</P>", "<mp><s>a &lt; b &amp; c €</s></mp>"],
  ["a table stays as written", '<table frame="all"><tgroup cols="1"><tbody><row><entry morerows="1">x</entry></row></tbody></tgroup></table>',
    '<table frame="all"><tgroup cols="1"><tbody><row><entry morerows="1">x</entry></row></tbody></tgroup></table>'],
  ["a table's own title stays in it", "<table><Title>Teil 1<BR/>Allgemeine Gebühren</Title><tgroup cols=\"1\"/></table>",
    "<table><Title>Teil 1<BR/>Allgemeine Gebühren</Title><tgroup cols=\"1\"/></table>"],
  ["an empty paragraph disappears", "<P/>", ""],
  ["a note holding paragraphs", "<P><noindex><P>Hinweis eins. Hinweis zwei.</P></noindex></P>",
    "<mp><noindex><mp><s><idx>1</idx>Hinweis eins.</s> <s><idx>2</idx>Hinweis zwei.</s></mp></noindex></mp>"],
  ["a title outside a paragraph", "<Title>Anlage<BR/>Tabelle</Title>", "<mp><Title>Anlage<BR/>Tabelle</Title></mp>"],
  ["white space between paragraphs", "<P>A.</P> <P>B.</P>", "<mp><s>A.</s></mp> <mp><s>B.</s></mp>"],
];

describe("provision markup", () => {
  it.each(cases)("%s", (_what, source, markup) => {
    expect(convert(source)).toBe(markup);
  });
});
