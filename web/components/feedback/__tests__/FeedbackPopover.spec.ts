import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { i18n } from '@/i18n'
import FeedbackPopover from '../FeedbackPopover.vue'

vi.mock('@/plugins/crashReporting', () => ({ sendFeedback: vi.fn(), loadLateParts: vi.fn() }))
const { sendFeedback, loadLateParts } = await import('@/plugins/crashReporting')

let wrapper: VueWrapper
beforeEach(async () => {
  vi.mocked(sendFeedback).mockReset().mockResolvedValue(true)
  vi.mocked(loadLateParts).mockClear()
  wrapper = mount(FeedbackPopover, { global: { plugins: [i18n] }, attachTo: document.body })
  await open()
})
afterEach(() => wrapper.unmount())

async function open() {
  await wrapper.get('button[aria-expanded]').trigger('click')
  await flushPromises()
}

const field = (label: string) => wrapper.get<HTMLInputElement>(`input[aria-label="${label}"]`)
const description = () => wrapper.get<HTMLTextAreaElement>('#Nachricht')

async function fill(values: { email?: string; name?: string; subject?: string; message?: string }) {
  if (values.email !== undefined) await field('Ihre Mail Adresse').setValue(values.email)
  if (values.name !== undefined) await field('Ihr Name').setValue(values.name)
  if (values.subject !== undefined) await field('Betreff').setValue(values.subject)
  if (values.message !== undefined) await description().setValue(values.message)
}

const submit = () => wrapper.get('button[type="submit"]').trigger('click')

describe('feedback popover', () => {
  it('opens the panel with the focus inside it', () => {
    const panel = document.getElementById('feedback-popover-panel')
    expect(panel).not.toBeNull()
    expect(panel!.contains(document.activeElement)).toBe(true)
    expect(wrapper.get('button[aria-expanded]').attributes('aria-expanded')).toBe('true')
  })

  it('loads the crash client\'s feedback part when the panel first opens', () => {
    expect(loadLateParts).toHaveBeenCalledOnce()
  })

  // Each failed check shows its text under the field, tied to it, and takes the focus there.
  it.each([
    ['an empty description', { email: 'ada@example.invalid', message: '' }, () => description(), 'feedback-message-error', /Bitte beschreiben Sie den Fehler/],
    ['a description of blanks only', { message: '  \n\t ' }, () => description(), 'feedback-message-error', /Bitte beschreiben Sie den Fehler/],
    ['a malformed e-mail', { email: 'ada@', message: 'Fehler' }, () => field('Ihre Mail Adresse'), 'feedback-email-error', /Mail-Adresse ist ungültig/],
  ])('sends nothing with %s and tells why at the field', async (_, values, marked, errorId, text) => {
    await fill(values)
    await submit()
    await flushPromises()
    expect(sendFeedback).not.toHaveBeenCalled()
    const input = marked().element
    expect(input.getAttribute('aria-invalid')).toBe('true')
    expect(document.getElementById(input.getAttribute('aria-describedby')!)?.textContent).toMatch(text)
    expect(input.getAttribute('aria-describedby')).toBe(errorId)
    expect(document.activeElement).toBe(input)
    expect(wrapper.findAll('[aria-invalid]')).toHaveLength(1)
    expect(wrapper.get('#feedback-sent').text()).toBe('')
  })

  // Every field at fault looks alike, the text area as the single-line fields.
  it('styles every invalid field alike', async () => {
    await fill({ email: 'ada@', message: ' ' })
    await submit()
    await flushPromises()
    const marks = (element: Element) => [...element.classList].filter((c) => c.startsWith('aria-invalid:')).sort()
    const [email, text] = [field('Ihre Mail Adresse').element, description().element]
    expect(marks(email).length).toBeGreaterThan(0)
    expect(marks(text)).toEqual(marks(email))
  })

  it('takes a message away once its field is right', async () => {
    await fill({ email: 'ada@', message: '' })
    await submit()
    await flushPromises()
    expect(wrapper.findAll('[aria-invalid="true"]')).toHaveLength(2)
    await fill({ email: 'ada@example.invalid' })
    await flushPromises()
    expect(field('Ihre Mail Adresse').attributes('aria-invalid')).toBeUndefined()
    expect(document.getElementById('feedback-email-error')).toBeNull()
    expect(description().attributes('aria-invalid')).toBe('true')
  })

  it('says so and offers the mail link when the build has nowhere to send the message', async () => {
    vi.mocked(sendFeedback).mockResolvedValue(false)
    await fill({ subject: 'Betreff', message: 'Es hakt' })
    await submit()
    await flushPromises()
    const notice = wrapper.get('[role="alert"]')
    expect(notice.text()).toContain('Die Nachricht konnte nicht gesendet werden')
    expect(notice.get('a').attributes('href')).toBe(wrapper.get('a[aria-label="Nachricht per Mail senden"]').attributes('href'))
    expect(notice.get('a').text()).toBe('Nachricht per Mail senden')
  })

  it.each([
    [{ message: 'Es hakt' }, { name: '', email: '', message: 'Es hakt' }],
    [{ name: 'Ada', email: 'ada@example.invalid', subject: 'nicht gesendet', message: 'Zwei\nZeilen' }, { name: 'Ada', email: 'ada@example.invalid', message: 'Zwei\nZeilen' }],
  ])('sends one report from %j', async (values, report) => {
    await fill(values)
    await submit()
    await flushPromises()
    expect(sendFeedback).toHaveBeenCalledExactlyOnceWith(report)
    expect(document.getElementById('feedback-popover-panel')).not.toBeNull()
    expect(wrapper.get('[role="alert"]').text()).toBe('')
    // Confirmed in a polite live region; the confirmation goes once the text changes.
    const confirmation = wrapper.get('#feedback-sent')
    expect(confirmation.attributes('role')).toBe('status')
    expect(confirmation.text()).toBe('Vielen Dank! Ihre Nachricht wurde gesendet.')
    await fill({ message: 'Noch etwas' })
    await flushPromises()
    expect(confirmation.text()).toBe('')
  })

  it('keeps the texts when the panel is closed and opened again', async () => {
    await fill({ email: 'a@b.invalid', name: 'Ada', subject: 'Betreff', message: 'Text' })
    await wrapper.get('button[aria-expanded]').trigger('click')
    await flushPromises()
    expect(document.getElementById('feedback-popover-panel')).toBeNull()
    await open()
    expect([field('Ihre Mail Adresse'), field('Ihr Name'), field('Betreff'), description()].map((f) => f.element.value))
      .toEqual(['a@b.invalid', 'Ada', 'Betreff', 'Text'])
  })

  it('rebuilds the mail link from subject and description', async () => {
    await fill({ subject: 'A & B?', message: 'eins\nzwei' })
    const link = wrapper.get('a[aria-label="Nachricht per Mail senden"]')
    expect(link.attributes('href')).toMatch(/^mailto:[^?]+\?subject=A%20%26%20B%3F&body=eins%0D%0Azwei$/)
    expect(link.attributes('target')).toBe('_blank')
    // The address holds the typed text: marked for the replay to leave out.
    expect(link.attributes()).toHaveProperty('data-private')
  })
})
