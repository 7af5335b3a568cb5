import { describe, expect, it } from 'vitest'
import { loadLawIndex, lunr } from '../lunrGerman'
import { GERMAN_TERMS } from '../searchTerms'

// Subdivision ids as a database gives them: the first law's from 1, a later law's far higher.
const texts = [
  ['Diebstahl', 'Wer eine fremde bewegliche Sache wegnimmt, wird bestraft.'],
  ['Raub', 'Wer mit Gewalt eine fremde bewegliche Sache wegnimmt, wird bestraft.'],
  ['Betrug', 'Wer einen Irrtum erregt, wird bestraft. Der Versuch ist strafbar.'],
  ['Versuch', 'Eine Straftat versucht, wer unmittelbar ansetzt.'],
]

// The term function as the page registered it.
const germanTerms = (lunr.Pipeline as unknown as { registeredFunctions: Record<string, lunr.PipelineFunction> })
  .registeredFunctions[GERMAN_TERMS]

function storedIndex(firstId: number, metadata: string[] = []): string {
  const builder = new lunr.Builder()
  // Metadata (positions) comes with tokens, which the term function answers as plain terms.
  if (metadata.length === 0) builder.pipeline.add(germanTerms)
  builder.searchPipeline.add(germanTerms)
  builder.metadataWhitelist = metadata
  builder.ref('id')
  builder.field('heading', { boost: 10 })
  builder.field('text')
  texts.forEach(([heading, text], i) => builder.add({ id: String(firstId + i * 7), heading, text }))
  return JSON.stringify(builder.build())
}

const hits = (index: lunr.Index, query: string) => index.search(query).map(h => [h.ref, h.score])

describe('loadLawIndex', () => {
  // The postings are held in a form of their own: every query answers as lunr's own load does.
  it.each([
    [1, []],
    [52_000, []],
    [1, ['position']],
  ] as const)('answers as the stored index does (ids from %i, metadata %j)', (firstId, metadata) => {
    const json = storedIndex(firstId, [...metadata])
    const stored = lunr.Index.load(JSON.parse(json))
    const loaded = loadLawIndex(json)
    for (const query of ['bestraft', 'Versuch', 'heading:Raub', 'fremde Sache', '+wer -Gewalt', 'straf*', 'Mord', 'text:wegnimmt~1'])
      expect(hits(loaded, query), query).toEqual(hits(stored, query))
    expect(hits(loaded, 'wer').map(([ref]) => Number(ref)).sort((a, b) => a - b)).toEqual([0, 7, 14, 21].map(d => firstId + d))
  })
})
