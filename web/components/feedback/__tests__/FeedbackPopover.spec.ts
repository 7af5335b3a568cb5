import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { i18n } from '@/i18n'
import FeedbackPopover from '../FeedbackPopover.vue'

vi.mock('@/plugins/crashReporting', () => ({ sendFeedback: vi.fn() }))
const { sendFeedback } = await import('@/plugins/crashReporting')

let wrapper: VueWrapper
beforeEach(async () => {
  vi.mocked(sendFeedback).mockClear()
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
  if (values.name !== undefined) await field('Ihre Name').setValue(values.name)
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

  it.each([
    ['an empty description', { email: 'ada@example.invalid', message: '' }, () => description().element.validity.valueMissing],
    ['a malformed e-mail', { email: 'ada@', message: 'Fehler' }, () => field('Ihre Mail Adresse').element.validity.typeMismatch],
  ])('sends nothing with %s and marks the field', async (_, values, marked) => {
    await fill(values)
    await submit()
    expect(sendFeedback).not.toHaveBeenCalled()
    expect(marked()).toBe(true)
  })

  it.each([
    [{ message: 'Es hakt' }, { name: '', email: '', message: 'Es hakt' }],
    [{ name: 'Ada', email: 'ada@example.invalid', subject: 'nicht gesendet', message: 'Zwei\nZeilen' }, { name: 'Ada', email: 'ada@example.invalid', message: 'Zwei\nZeilen' }],
  ])('sends one report from %j', async (values, report) => {
    await fill(values)
    await submit()
    expect(sendFeedback).toHaveBeenCalledExactlyOnceWith(report)
    expect(document.getElementById('feedback-popover-panel')).not.toBeNull()
  })

  it('keeps the texts when the panel is closed and opened again', async () => {
    await fill({ email: 'a@b.invalid', name: 'Ada', subject: 'Betreff', message: 'Text' })
    await wrapper.get('button[aria-expanded]').trigger('click')
    await flushPromises()
    expect(document.getElementById('feedback-popover-panel')).toBeNull()
    await open()
    expect([field('Ihre Mail Adresse'), field('Ihre Name'), field('Betreff'), description()].map((f) => f.element.value))
      .toEqual(['a@b.invalid', 'Ada', 'Betreff', 'Text'])
  })

  it('rebuilds the mail link from subject and description', async () => {
    await fill({ subject: 'A & B?', message: 'eins\nzwei' })
    const link = wrapper.get('a[aria-label="Nachricht per Mail senden"]')
    expect(link.attributes('href')).toMatch(/^mailto:[^?]+\?subject=A%20%26%20B%3F&body=eins%0D%0Azwei$/)
    expect(link.attributes('target')).toBe('_blank')
  })
})
