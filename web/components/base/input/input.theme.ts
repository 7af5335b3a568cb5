import { tv, type VariantProps } from 'tailwind-variants'

/** How a field that failed its check looks (`aria-invalid`); other fields, such as a text area, use it too. */
export const invalidField = 'aria-invalid:border-2 aria-invalid:border-destructive-700 dark:aria-invalid:border-destructive-300'

export const inputTheme = tv({
  slots: {
    wrapper: 'relative w-full',
    field: [
      'w-full rounded-xs focus:outline-none focus:ring-2 focus:ring-destructive-500 focus:ring-offset-1 dark:focus:ring-primary-100',
      invalidField,
    ],
    icon: 'pointer-events-none absolute top-1/2 right-1 -translate-y-1/2',
  },
  variants: {
    // A field's edge stands out 3:1 from what is around it, whatever its background blends into.
    variant: {
      solid: { field: 'border border-gray-500 dark:border-gray-400' },
      filled: { field: 'border border-gray-500 dark:border-gray-400' },
      outline: { field: 'border border-gray-500 dark:border-gray-400' },
      ghost: { field: 'bg-transparent' },
    },
    color: { neutral: '', primary: '', accent: '' },
    size: {
      xs: { field: 'text-xs' },
      sm: { field: 'px-1.5 py-1 text-sm' },
      md: { field: 'p-2 text-base' },
      lg: { field: 'px-3 py-2.5 text-lg' },
      xl: { field: 'px-4 py-3 text-xl' },
    },
    withIcon: { true: { field: 'pr-6' }, false: '' },
  },
  compoundVariants: [
    // The field is darker than gray 400 so that white text reads; the icon follows the text.
    { variant: 'solid', color: 'neutral', class: { field: 'bg-gray-600 text-white placeholder:text-gray-50 dark:bg-gray-800', icon: 'text-white' } },
    { variant: 'solid', color: 'primary', class: { field: 'bg-primary-400 text-white placeholder:text-white dark:bg-primary-800', icon: 'text-white' } },
    { variant: 'solid', color: 'accent', class: { field: 'bg-accent-400 text-white placeholder:text-white', icon: 'text-white' } },
    { variant: 'filled', color: 'neutral', class: { field: 'bg-gray-100 text-gray-800 dark:bg-gray-800 dark:text-gray-50 dark:placeholder:text-gray-50', icon: 'text-gray-800 dark:text-gray-50' } },
    { variant: 'filled', color: 'primary', class: { field: 'bg-primary-100 text-gray-800 dark:bg-primary-700 dark:text-primary-100' } },
    { variant: 'filled', color: 'accent', class: { field: 'bg-gray-100 text-gray-800 dark:bg-primary-700 dark:text-gray-50' } },
    // Both have no background of their own: in dark mode the text sits on a dark surface.
    { variant: 'outline', color: 'neutral', class: { field: 'text-gray-800 dark:text-gray-100', icon: 'text-gray-800 dark:text-gray-100' } },
    { variant: 'ghost', color: 'neutral', class: { field: 'text-gray-800 dark:text-gray-100', icon: 'text-gray-800 dark:text-gray-100' } },
  ],
  defaultVariants: { variant: 'filled', color: 'neutral', size: 'sm', withIcon: false },
})

export type InputVariants = VariantProps<typeof inputTheme>
