import { DomUtils, parseDocument } from 'htmlparser2'
import type { Element } from 'domhandler'
import { parseFragment, parseTreeItem, writeBack } from './lawText'
import { parseTable3 } from './parseTable3'

// The test area's three parses; each writes its result to the console.

/** Tag name, element and markup of each top-level element, in one flat list (reader's XML mode). */
export function probeCustom(text: string): (string | Element)[] {
  const doc = parseFragment(text)
  const result = doc.children.filter(DomUtils.isTag).flatMap((element) => [element.name, element, writeBack(element)])
  console.log(result)
  return result
}

/** The display node of every element of the text, parsed as HTML. */
export function probeTreeItems(text: string) {
  const doc = parseDocument(text)
  const result = DomUtils.findAll(() => true, doc.children).map((element) => parseTreeItem(doc, element))
  console.log(result)
  return result
}

/** All tables of the text, read together by parseTable3. */
export function probeTables(text: string) {
  const doc = parseDocument(`<div>${text}</div>`)
  const result = parseTable3(DomUtils.findAll((element) => element.name === 'table', doc.children))
  console.log(result)
  return result
}
