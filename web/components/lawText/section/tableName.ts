import type { ComputedRef, InjectionKey } from 'vue'

/** The heading of the subdivision that a table stands in; it names the table's scroll box. */
export const subdivisionHeadingKey: InjectionKey<ComputedRef<string>> = Symbol('subdivisionHeading')

/** The accessible name of a table's scroll box. */
export const tableBoxName = (heading: string | undefined) => (heading ? `Tabelle: ${heading}` : 'Tabelle')
