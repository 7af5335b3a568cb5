/**
 * A mailto address with subject and body. Header values are percent-encoded
 * as RFC 6068 asks: "&", "=", "#", "?" and "%" would otherwise end or change a
 * field, and line breaks travel as CRLF ("%0D%0A").
 */
export function mailLink(address: string, subject: string, body: string): string {
  return `mailto:${encodeAddress(address)}?subject=${encodeValue(subject)}&body=${encodeValue(body)}`
}

function encodeValue(text: string): string {
  return encodeURIComponent(text.replace(/\r\n|\r|\n/g, '\r\n'))
}

// "@" stays readable; everything else outside the unreserved set is escaped.
function encodeAddress(address: string): string {
  return address.split('@').map(encodeURIComponent).join('@')
}
