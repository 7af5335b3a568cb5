import { h, type VNodeChild } from 'vue'

/** A text with its line breaks ("\n") drawn as such. */
export const broken = (text: string): VNodeChild[] =>
  text.split('\n').flatMap((line, i) => (i === 0 ? [line] : [h('br'), line]))

/** The same as one child; a text without breaks stays a plain text, the cheapest to draw. */
export const withBreaks = (text: string): string | VNodeChild[] => (text.includes('\n') ? broken(text) : text)
