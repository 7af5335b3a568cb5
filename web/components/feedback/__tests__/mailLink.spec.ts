import { describe, expect, it } from 'vitest'
import { mailLink } from '../mailLink'

/** Reads a mailto link back the way a mail program does (RFC 6068 section 2). */
function readMailLink(link: string) {
  const [to, query] = link.slice('mailto:'.length).split('?')
  const fields = Object.fromEntries(query.split('&').map((pair) => {
    const [key, value] = pair.split('=')
    return [key, decodeURIComponent(value)]
  }))
  return { to: decodeURIComponent(to), ...fields }
}

describe('mailLink', () => {
  it('carries "&", "#", "?", "=" and "%" in the subject and two lines in the body unchanged', () => {
    const link = mailLink('desk@example.invalid', 'A & B #1? x=1 50%', 'erste Zeile\nzweite Zeile')
    expect(link).not.toMatch(/[#\n ]/)
    expect(link.split('&')).toHaveLength(2)
    expect(readMailLink(link)).toEqual({
      to: 'desk@example.invalid',
      subject: 'A & B #1? x=1 50%',
      body: 'erste Zeile\r\nzweite Zeile',
    })
  })

  it('sends line breaks as CRLF whatever the field held', () => {
    expect(mailLink('a@b.invalid', '', 'x\ny\r\nz\rw')).toBe('mailto:a@b.invalid?subject=&body=x%0D%0Ay%0D%0Az%0D%0Aw')
  })

  it('encodes umlauts as UTF-8', () => {
    expect(mailLink('a@b.invalid', 'Größe', '')).toBe('mailto:a@b.invalid?subject=Gr%C3%B6%C3%9Fe&body=')
  })
})
