import { DomUtils } from 'htmlparser2'
import { decodeHTML } from 'entities'
import { parseFragment } from '../parseMarkup'

// Small subdivisions in the shapes that appendices of real laws take.

const inner = '<table><tgroup cols="2"><colspec colname="x"/><colspec colname="y"/>'
  + '<thead><row><entry namest="x" nameend="y">Innenkopf</entry></row></thead>'
  + '<tbody><row><entry morerows="1">Innen links</entry><entry>Innen rechts eins</entry></row>'
  + '<row><entry>Innen rechts zwei</entry></row></tbody></tgroup></table>'

export const shapes: [name: string, content: string][] = [
  ['a table nested in a cell, with spans in both tables', '<mp><table><tgroup cols="3"><colspec colname="c1"/><colspec colname="c2"/><colspec colname="c3"/>'
    + '<thead><row><entry namest="c1" nameend="c3">Außenkopf</entry></row></thead>'
    + `<tbody><row><entry morerows="1">Nummer eins</entry><entry><P>Vorspann</P>${inner}<P>Nachsatz</P></entry><entry>Gebühr eins</entry></row>`
    + '<row><entry namest="c2" nameend="c3">Nach der inneren Tabelle</entry></row>'
    + '<row><entry>Letzte Zeile</entry><entry>a</entry><entry>b</entry></row></tbody></tgroup></table></mp>'],
  ['a list inside a cell', '<mp><table><tgroup cols="1"><tbody><row><entry>Vor der Liste<DL Type="arabic">'
    + '<DT>1.</DT><DD><LA>erster Punkt</LA></DD><DT>2.</DT><DD><LA>zweiter<BR/>Punkt</LA></DD></DL>Nach der Liste</entry></row>'
    + '<row><entry>zweite Zeile</entry></row></tbody></tgroup></table></mp>'],
  ['line breaks in cells', '<mp><table><tgroup cols="2"><thead><row><entry>Kopf<BR/>zweizeilig</entry><entry>x</entry></row></thead>'
    + '<tbody><row><entry>zu berücksichtigenden<BR/>Haushaltsmitglieder</entry><entry><P>(1) eins<BR/>weiter</P><P>(2) zwei</P></entry></row>'
    + '</tbody></tgroup></table></mp>'],
  ['line breaks and bold in list items', '<DL Type="arabic"><DT>1.</DT><DD><LA><B>Formel</B><BR/>E = a × b<BR/>'
    + 'wobei <B>a</B> der Satz ist</LA></DD><DT>2.</DT><DD><LA>Rest</LA></DD></DL>'],
]

/** The text of a subdivision's markup as the source holds it (text at the top level never shows). */
export function sourceText(content: string): string {
  const doc = parseFragment(content)
  return decodeHTML(doc.children.filter(DomUtils.isTag).map(DomUtils.textContent).join(''))
}

export const noSpace = (text: string) => text.replace(/\s+/g, '')
/** The letters of a text, order aside: for input whose stray text is drawn after the table. */
export const letters = (text: string) => [...noSpace(text)].sort().join('')
