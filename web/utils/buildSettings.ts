// Settings fixed when the web interface is built (Vite variables, see the README).
// Defaults are placeholders that say so; an empty DSN turns crash reporting off.

const env = import.meta.env

function setting(value: string | undefined, placeholder: string): string {
  return value !== undefined && value.trim() !== '' ? value.trim() : placeholder
}

/** The web interface's crash-report DSN; "" sends nothing. */
export const crashDsn: string = (env.VITE_CRASH_DSN ?? '').trim()

/** Release identifier of every report: 40 hexadecimal digits (the source revision). */
export const crashRelease: string = /^[0-9a-f]{40}$/.test(env.VITE_CRASH_RELEASE ?? '')
  ? env.VITE_CRASH_RELEASE
  : '0000000000000000000000000000000000000000'

/** How long the native update check may take, in milliseconds (test trees shorten it). */
export const updateCheckTimeoutMs: number = /^[1-9][0-9]*$/.test((env.VITE_UPDATE_CHECK_TIMEOUT_MS ?? '').trim())
  ? Number(env.VITE_UPDATE_CHECK_TIMEOUT_MS.trim())
  : 15_000

export const serviceDeskMail: string = setting(env.VITE_SERVICE_DESK_MAIL, 'servicedesk-platzhalter@example.invalid')

const p = (what: string) => `[Platzhalter: ${what}]`

/** The maker's data for the legal notice. */
export const imprint = {
  makerName: setting(env.VITE_IMPRINT_MAKER_NAME, p('Name des Herstellers')),
  address: setting(env.VITE_IMPRINT_ADDRESS, p('Straße, Postleitzahl und Ort')),
  phone: setting(env.VITE_IMPRINT_PHONE, p('Telefonnummer')),
  fax: setting(env.VITE_IMPRINT_FAX, p('Faxnummer')),
  email: setting(env.VITE_IMPRINT_EMAIL, p('E-Mail-Adresse')),
  web: setting(env.VITE_IMPRINT_WEB, p('Webadresse')),
  legalForm: setting(env.VITE_IMPRINT_LEGAL_FORM, p('Rechtsform')),
  representative: setting(env.VITE_IMPRINT_REPRESENTATIVE, p('Vertreten durch')),
  authority: setting(env.VITE_IMPRINT_AUTHORITY, p('Name und Anschrift der Aufsichtsbehörde')),
  vatId: setting(env.VITE_IMPRINT_VAT_ID, p('Umsatzsteuer-Identifikationsnummer')),
  taxOffice: setting(env.VITE_IMPRINT_TAX_OFFICE, p('Finanzamt')),
  communications: setting(env.VITE_IMPRINT_COMMUNICATIONS, p('Ansprechperson der Kommunikationsabteilung')),
  communicationsMail: setting(env.VITE_IMPRINT_COMMUNICATIONS_MAIL, p('E-Mail der Kommunikationsabteilung')),
  technicalContacts: setting(env.VITE_IMPRINT_TECHNICAL_CONTACTS, p('Technische Ansprechpersonen')),
  developers: setting(env.VITE_IMPRINT_DEVELOPERS, p('Namen des Entwicklungsteams')),
}
