// The maker's web pages; they open in the user's browser.
export const makerLinks = {
  home: 'https://www.kelvo.de',
  accessibility: 'https://www.kelvo.de/barrierefreiheit',
  dataProtection: 'https://www.kelvo.de/datenschutz',
}
